/*
 * Starts a Python FUSE server as a child process and holds the test back until the server's folder
 * has become a mount point. The constructor checks its needs in turn; the first one missing leaves
 * its reason in why_ and mounted_ false, so a test asks available() before it uses folder(). The
 * destructor goes by how far the constructor got: server_ above 0 is a child to end and reap, a
 * non-empty folder_ a directory to remove.
 */
#include "test_file_system.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "built_programs.hpp"
#include "child_process.hpp"

namespace {

// fusepy is a module of the system's Python, not of any other.
constexpr const char* python = "/usr/bin/python3";
constexpr const char* fusermount = "/bin/fusermount";

// A mounted folder is on another device than its parent, so st_dev differs once the mount is
// there; a failed stat counts as not mounted.
[[nodiscard]] bool is_mount_point(const std::string& folder) {
    struct stat inside {};
    struct stat above {};
    return ::stat(folder.c_str(), &inside) == 0 && ::stat((folder + "/..").c_str(), &above) == 0 &&
           inside.st_dev != above.st_dev;
}

// Returns the wait status, not the exit code: 0 only where the command exited with 0, so death by
// a signal is a failure too.
[[nodiscard]] int run_quietly(const std::vector<std::string>& command) {
    return wait_for(
        spawn({command, Stream::opened("/dev/null", O_RDONLY),
               Stream::opened("/dev/null", O_WRONLY), Stream::opened("/dev/null", O_WRONLY)}));
}

}  // namespace

TestFileSystem::TestFileSystem(FileSystemKind kind, const std::string& text) {
    ready_for_children();
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        why_ = "/dev/fuse cannot be opened";
        return;
    }
    if (::access(fusermount, X_OK) != 0) {
        why_ = std::string{fusermount} + " (Debian's fuse) is missing";
        return;
    }
    if (::access(python, X_OK) != 0 ||
        run_quietly({python, std::string{built::test_file_systems}, "--probe"}) != 0) {
        why_ =
            "the Python module fusepy (Debian's python3-fusepy), named fusepy or fuse, is missing";
        return;
    }
    // mkdtemp writes the name it chose over the six X's in place.
    std::string pattern = "/tmp/ranks-fuse-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    folder_ = pattern;
    std::vector<std::string> command{python, std::string{built::test_file_systems}};
    if (kind == FileSystemKind::failing_flush) {
        command.insert(command.end(), {"failing-flush", folder_});
    } else {
        command.insert(command.end(), {"non-seekable", folder_, text});
    }
    server_ = spawn({command, Stream::opened("/dev/null", O_RDONLY),
                     Stream::opened("/dev/null", O_WRONLY), Stream::from(STDERR_FILENO)});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{20};
    while (!is_mount_point(folder_)) {
        int status = 0;
        if (::waitpid(server_, &status, WNOHANG) == server_) {
            // waitpid has reaped the child, so its pid may be given to another process: -1 keeps
            // the destructor from signalling it.
            server_ = -1;
            why_ = "the FUSE file system ended before it was mounted";
            return;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            why_ = "the FUSE file system was not mounted within 20 seconds";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds{20});
    }
    mounted_ = true;
}

bool TestFileSystem::required() noexcept {
    return std::getenv("RANKS_REQUIRE_FUSE") != nullptr;
}

TestFileSystem::~TestFileSystem() {
    if (server_ > 0) {
        // Unmounted, the file system ends by itself; one that cannot be is
        // killed, and its dead mount is left for the system to clear.
        bool unmounted = false;
        // An exception must not leave a destructor; one caught here leaves unmounted false, which
        // selects SIGKILL.
        try {
            unmounted = mounted_ && run_quietly({fusermount, "-u", folder_}) == 0;
        } catch (...) {
        }
        static_cast<void>(::kill(server_, unmounted ? SIGTERM : SIGKILL));
        int status = 0;
        static_cast<void>(::waitpid(server_, &status, 0));
    }
    if (!folder_.empty()) {
        static_cast<void>(::rmdir(folder_.c_str()));
    }
}
