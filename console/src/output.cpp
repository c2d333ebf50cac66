#include "console/output.hpp"

#include <cerrno>

namespace console {

void Output::note_failure(int error_number) noexcept {
    if (error_number_ == 0) {
        error_number_ = error_number != 0 ? error_number : EIO;
    }
}

}  // namespace console
