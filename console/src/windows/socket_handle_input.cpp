#include "windows/socket_handle_input.hpp"

#include <cerrno>

namespace console {

std::span<const unsigned char> StreamSocketHandleInput::look_ahead() noexcept {
    for (;;) {
        const long count = calls().socket_peek(handle(), window_storage().data(), window_size);
        if (count >= 0) {
            return up_to_ctrl_z(static_cast<std::size_t>(count));
        }
        if (const int why = wait_to_retry(calls()); why != 0) {
            note_failure(why);
            return {};
        }
    }
}

// A datagram is looked at first: a receive would cut one larger than the
// window.
std::span<const unsigned char> DatagramSocketHandleInput::look() noexcept {
    if (at_ctrl_z()) {
        forget_looks();
        return {};
    }
    for (;;) {
        long count = calls().socket_peek(handle(), window_storage().data(), window_size);
        if (count >= 0) {
            count = calls().socket_take(handle(), window_storage().data(), window_size);
        }
        if (count >= 0) {
            return up_to_ctrl_z(static_cast<std::size_t>(count));
        }
        if (const int why = wait_to_retry(calls()); why != 0) {
            note_failure(why);
            return {};
        }
    }
}

}  // namespace console
