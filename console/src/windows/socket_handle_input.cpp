/*
 * Reads sockets in three ways, looking with a peek before anything is taken. The stream reader's
 * peek takes nothing, the datagram reader takes each datagram right after its peek succeeds, and
 * the reader of unknown sockets moves one byte at a time. A failed call goes to may_retry, which
 * decides between another round and an empty span.
 */
#include "windows/socket_handle_input.hpp"

#include <cerrno>

namespace console {

std::span<const unsigned char> StreamSocketHandleInput::peek() noexcept {
    for (;;) {
        const Outcome<long> count = calls().socket_peek(handle(), landing().data(), look_capacity);
        if (!count.failed()) {
            return up_to_ctrl_z(static_cast<std::size_t>(count.value));
        }
        if (!may_retry(count.error)) {
            return {};
        }
    }
}

// A datagram is peeked at first: a receive would cut one larger than the
// receive.
std::span<const unsigned char> DatagramSocketHandleInput::look() noexcept {
    if (ended_at_ctrl_z()) {
        return {};
    }
    for (;;) {
        Outcome<long> count = calls().socket_peek(handle(), landing().data(), look_capacity);
        if (!count.failed()) {
            // Overwrites the peeked bytes in the same buffer, so the count returned is the take's;
            // if the take fails, the round starts again from the peek.
            count = calls().socket_take(handle(), landing().data(), look_capacity);
        }
        if (!count.failed()) {
            return up_to_ctrl_z(static_cast<std::size_t>(count.value));
        }
        if (!may_retry(count.error)) {
            return {};
        }
    }
}

std::span<const unsigned char> UnknownSocketHandleInput::look() noexcept {
    if (ended_at_ctrl_z()) {
        return {};
    }
    for (;;) {
        Outcome<long> count = calls().socket_peek(handle(), landing().data(), 1);
        // A count of 0 skips the take and gives an empty span.
        if (count.value > 0) {
            count = calls().socket_take(handle(), landing().data(), 1);
        }
        if (!count.failed()) {
            const std::span<const unsigned char> byte =
                up_to_ctrl_z(static_cast<std::size_t>(count.value));
            if (at_ctrl_z()) {
                note_failure(cannot_leave_because_);  // the Ctrl-Z received, and gone
            }
            return byte;
        }
        if (count.error == EMSGSIZE) {
            note_failure(cannot_leave_because_);  // a datagram that one byte would cut: left
            return {};
        }
        if (!may_retry(count.error)) {
            return {};
        }
    }
}

void UnknownSocketHandleInput::leave(std::size_t /*used*/, std::size_t unused) noexcept {
    // look has already taken the byte, so one left unused cannot be given back.
    if (unused != 0) {
        note_failure(cannot_leave_because_);
    }
    forget_looks();
}

}  // namespace console
