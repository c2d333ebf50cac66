#include "console/input.hpp"

namespace console {

bool Input::look_further() noexcept {
    const std::span<const unsigned char> bytes = ended_ ? std::span<const unsigned char>{} : look();
    if (bytes.empty()) {
        ended_ = true;
        shown_ = next_ = end_ = nullptr;
        return false;
    }
    shown_ = next_ = bytes.data();
    end_ = bytes.data() + bytes.size();
    return true;
}

void Input::leave_rest() noexcept {
    if (shown_ != nullptr) {
        leave(static_cast<std::size_t>(next_ - shown_), static_cast<std::size_t>(end_ - next_));
    }
    // A stream that failed here is done for, as after a failed look.
    ended_ = ended_ || error_number() != 0;
    shown_ = next_ = end_ = nullptr;
}

}  // namespace console
