#pragma once

// A FUSE file system mounted for one test, whose files fail every flush with
// EIO: what a network file system does when it can report a failed store
// only at the close.

#include <sys/types.h>

#include <string>

class FailingFlushMount {
  public:
    // Mounts it in a new temporary folder. Where FUSE or its Python module is
    // missing, available() is false and why() says what is missing.
    FailingFlushMount();
    FailingFlushMount(const FailingFlushMount&) = delete;
    FailingFlushMount& operator=(const FailingFlushMount&) = delete;
    FailingFlushMount(FailingFlushMount&&) = delete;
    FailingFlushMount& operator=(FailingFlushMount&&) = delete;
    ~FailingFlushMount();

    [[nodiscard]] bool available() const noexcept { return mounted_; }
    [[nodiscard]] const std::string& why() const noexcept { return why_; }
    [[nodiscard]] const std::string& folder() const noexcept { return folder_; }

  private:
    std::string folder_;
    std::string why_;
    pid_t server_ = -1;
    bool mounted_ = false;
};
