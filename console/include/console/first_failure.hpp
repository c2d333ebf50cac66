#pragma once

#include <cerrno>

namespace console {

// The errno of a stream's first failure, which later failures leave as it
// is: the first is the one that tells what went wrong.
class FirstFailure {
  public:
    // 0 stands for a failure of unknown cause, kept as EIO.
    void note(int error_number) noexcept {
        if (error_number_ == 0) {
            error_number_ = error_number != 0 ? error_number : EIO;
        }
    }

    // The errno of the first failure, 0 if none came. Each stream's
    // error_number is this.
    [[nodiscard]] int error_number() const noexcept { return error_number_; }

  private:
    int error_number_ = 0;
};

}  // namespace console
