#include "console/input.hpp"

#include <cerrno>

namespace console {

bool Input::look_further() noexcept {
    if (ended_) {
        return false;
    }
    const std::span<const unsigned char> bytes = look();
    if (bytes.empty()) {
        ended_ = true;
        looked_ = next_ = end_ = nullptr;
        return false;
    }
    looked_ = next_ = bytes.data();
    end_ = bytes.data() + bytes.size();
    return true;
}

void Input::leave_rest() noexcept {
    if (looked_ != nullptr) {
        leave(static_cast<std::size_t>(next_ - looked_), static_cast<std::size_t>(end_ - next_));
    }
    // A stream that failed here is done for, as after a failed look.
    ended_ = ended_ || error_number_ != 0;
    looked_ = next_ = end_ = nullptr;
}

}  // namespace console
