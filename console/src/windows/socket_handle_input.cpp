#include "windows/socket_handle_input.hpp"

#include <cerrno>

namespace console {

std::span<const unsigned char> StreamSocketHandleInput::look_ahead() noexcept {
    for (;;) {
        const long count = calls().socket_peek(handle(), landing().data(), look_capacity);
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
    if (ended_at_ctrl_z()) {
        return {};
    }
    for (;;) {
        long count = calls().socket_peek(handle(), landing().data(), look_capacity);
        if (count >= 0) {
            count = calls().socket_take(handle(), landing().data(), look_capacity);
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

std::span<const unsigned char> UnknownSocketHandleInput::look() noexcept {
    if (ended_at_ctrl_z()) {
        return {};
    }
    for (;;) {
        long count = calls().socket_peek(handle(), landing().data(), 1);
        if (count > 0) {
            count = calls().socket_take(handle(), landing().data(), 1);
        }
        if (count >= 0) {
            const std::span<const unsigned char> byte =
                up_to_ctrl_z(static_cast<std::size_t>(count));
            if (at_ctrl_z()) {
                note_failure(cannot_leave_because_);  // the Ctrl-Z received, and gone
            }
            return byte;
        }
        if (errno == EMSGSIZE) {
            note_failure(cannot_leave_because_);  // a datagram that one byte would cut: left
            return {};
        }
        if (const int why = wait_to_retry(calls()); why != 0) {
            note_failure(why);
            return {};
        }
    }
}

void UnknownSocketHandleInput::leave(std::size_t /*used*/, std::size_t unused) noexcept {
    if (unused != 0) {
        note_failure(cannot_leave_because_);
    }
    forget_looks();
}

}  // namespace console
