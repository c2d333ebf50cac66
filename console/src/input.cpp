#include "console/input.hpp"

namespace console {

bool Input::look_further() noexcept {
    while (!ended_) {
        const std::span<const unsigned char> looked = look();
        if (looked.empty()) {
            ended_ = true;
            break;
        }
        const std::span<const unsigned char> bytes = claim(looked);
        if (!bytes.empty()) {
            shown_ = next_ = bytes.data();
            end_ = bytes.data() + bytes.size();
            return true;
        }
        // Nothing to show: another reader took what was looked at, and
        // the stream is looked at again, unless the claim failed.
        ended_ = error_number() != 0;
    }
    shown_ = next_ = end_ = nullptr;
    return false;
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
