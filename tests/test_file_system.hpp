#pragma once

// A FUSE file system of the tests' own, mounted for one test in a new
// temporary folder, and unmounted with it:
// - FileSystemKind::failing_flush: files that fail every flush with EIO,
//   which is what a network file system does when it can report a failed
//   store only at the close;
// - FileSystemKind::non_seekable: one file, text, holding the given text,
//   opened for direct input and not to seek.

#include <sys/types.h>

#include <string>

enum class FileSystemKind { failing_flush, non_seekable };

class TestFileSystem {
  public:
    // Where FUSE or its Python module is missing, available() is false and
    // why() says what is missing.
    explicit TestFileSystem(FileSystemKind kind, const std::string& text = {});
    TestFileSystem(const TestFileSystem&) = delete;
    TestFileSystem& operator=(const TestFileSystem&) = delete;
    TestFileSystem(TestFileSystem&&) = delete;
    TestFileSystem& operator=(TestFileSystem&&) = delete;
    ~TestFileSystem();

    [[nodiscard]] bool available() const noexcept { return mounted_; }
    // Whether a test must fail where none is available, and not skip:
    // where RANKS_REQUIRE_FUSE is set, as in CI.
    [[nodiscard]] static bool required() noexcept;
    [[nodiscard]] const std::string& why() const noexcept { return why_; }
    [[nodiscard]] const std::string& folder() const noexcept { return folder_; }

  private:
    std::string folder_;
    std::string why_;
    pid_t server_ = -1;
    bool mounted_ = false;
};
