#!/usr/bin/python3
"""A FUSE file system whose files take every write and fail every flush, the
call that close(2) makes, with EIO: the way a network file system may report
a failed store only when the file is closed.

    failing_flush_fs.py MOUNTPOINT

It runs in the foreground until MOUNTPOINT is unmounted (fusermount -u).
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
        sys.exit("failing_flush_fs.py: the Python module fusepy, as fusepy or fuse, is missing")


class FailingFlush(Operations):
    def __init__(self):
        self.sizes = {}

    def getattr(self, path, fh=None):
        if path == "/":
            return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2}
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


if __name__ == "__main__":
    if sys.argv[1] == "--probe":
        sys.exit(0)
    FUSE(FailingFlush(), sys.argv[1], foreground=True, nothreads=True)
