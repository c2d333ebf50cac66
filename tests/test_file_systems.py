#!/usr/bin/python3
"""The FUSE file systems that the process tests mount, each in the foreground
until its MOUNTPOINT is unmounted (fusermount -u):

    test_file_systems.py failing-flush MOUNTPOINT
        Files take every write and fail every flush, the call that close(2)
        makes, with EIO: the way a network file system may report a failed
        store only when the file is closed.

    test_file_systems.py non-seekable MOUNTPOINT TEXT
        One file, /text, that holds TEXT and is opened for direct input and
        not to seek: its reads go to the file system, each from where the
        last one ended, and lseek(2) fails with ESPIPE.

With --probe instead, it only says by its exit status whether the fusepy
module can be imported.
"""

import errno
import stat
import sys

try:
    # Debian renames fusepy's module to keep it apart from python-fuse's.
    from fusepy import FUSE, FuseOSError, Operations
except ImportError:
    try:
        from fuse import FUSE, FuseOSError, Operations
    except ImportError:
        sys.exit("test_file_systems.py: the Python module fusepy, as fusepy or fuse, is missing")


def folder_attributes():
    return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2}


class FailingFlush(Operations):
    def __init__(self):
        self.sizes = {}

    def getattr(self, path, fh=None):
        if path == "/":
            return folder_attributes()
        if path in self.sizes:
            return {"st_mode": stat.S_IFREG | 0o644, "st_nlink": 1, "st_size": self.sizes[path]}
        raise FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        return [".", ".."] + [name.lstrip("/") for name in self.sizes]

    def create(self, path, mode, fi=None):
        self.sizes[path] = 0
        return 0

    def open(self, path, flags):
        if path not in self.sizes:
            raise FuseOSError(errno.ENOENT)
        return 0

    def truncate(self, path, length, fh=None):
        self.sizes[path] = length

    def write(self, path, data, offset, fh):
        self.sizes[path] = max(self.sizes[path], offset + len(data))
        return len(data)

    def flush(self, path, fh):
        raise FuseOSError(errno.EIO)


class NonSeekable(Operations):
    """Run with raw_fi, so that open sets the file's flags itself."""

    def __init__(self, text):
        self.text = text.encode()

    def getattr(self, path, fh=None):
        if path == "/":
            return folder_attributes()
        if path == "/text":
            return {"st_mode": stat.S_IFREG | 0o444, "st_nlink": 1, "st_size": len(self.text)}
        raise FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        return [".", "..", "text"]

    def open(self, path, fi):
        if path != "/text":
            raise FuseOSError(errno.ENOENT)
        fi.direct_io = 1
        fi.nonseekable = 1
        return 0

    def read(self, path, size, offset, fi):
        return self.text[offset:offset + size]


if __name__ == "__main__":
    if sys.argv[1] == "--probe":
        sys.exit(0)
    if sys.argv[1] == "failing-flush":
        FUSE(FailingFlush(), sys.argv[2], foreground=True, nothreads=True)
    elif sys.argv[1] == "non-seekable":
        FUSE(NonSeekable(sys.argv[3]), sys.argv[2], foreground=True, nothreads=True, raw_fi=True)
    else:
        sys.exit("test_file_systems.py: no file system named " + sys.argv[1])
