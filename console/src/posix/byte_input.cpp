/*
 * Gives the reader one byte per look, since a byte taken here cannot be put back. A look first
 * tries a socket receive where packets are possible, and goes over to plain reads for good once
 * that finds no socket. Where a lost byte must be told, those reads are checked against the count
 * of bytes held.
 */
#include "posix/byte_input.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>

namespace console {

std::span<const unsigned char> ByteInput::look() noexcept {
    if (may_be_packets_) {
        std::span<const unsigned char> byte;
        if (receive_unless_cut(byte)) {
            return byte;
        }
        may_be_packets_ = false;
    }
    return cannot_leave_because_ != 0 ? read_whole_byte() : read_into_landing(1);
}

std::span<const unsigned char> ByteInput::read_whole_byte() noexcept {
    int before = 0;
    const bool counted = !calls().bytes_held(descriptor(), &before).failed();
    const std::span<const unsigned char> byte = read_into_landing(1);
    int after = 0;
    // If 5 bytes were held before and 2 after, the read took 3 but gave 1, so the byte is
    // withheld. Where either count fails, nothing can be compared and the byte is given.
    if (counted && !byte.empty() && !calls().bytes_held(descriptor(), &after).failed() &&
        before - after > 1) {
        note_failure(cannot_leave_because_);  // a packet cut
        return {};
    }
    return byte;
}

bool ByteInput::receive_unless_cut(std::span<const unsigned char>& byte) noexcept {
    for (;;) {
        iovec space{landing().data(), 1};
        msghdr message{};
        message.msg_iov = &space;
        message.msg_iovlen = 1;
        // MSG_PEEK leaves the packet queued, so one that does not fit the single byte of space
        // shows MSG_TRUNC before anything is taken.
        Outcome<ssize_t> count = calls().recvmsg(descriptor(), &message, MSG_PEEK);
        if (count.value > 0 && (message.msg_flags & MSG_TRUNC) == 0) {
            count = calls().recvmsg(descriptor(), &message, 0);
        }
        if (!count.failed() && (message.msg_flags & MSG_TRUNC) != 0) {
            note_failure(cannot_leave_because_);
            byte = {};
            return true;
        }
        if (!count.failed()) {
            byte = landing().first(static_cast<std::size_t>(count.value));
            return true;
        }
        if (count.error != EINTR && count.error != EAGAIN && count.error != EWOULDBLOCK) {
            return false;  // no socket here: a read says what fails, if anything
        }
        if (!may_retry(count.error, POLLIN)) {
            // True with no byte ends the look here; false would make look() go on to a plain read.
            byte = {};
            return true;
        }
    }
}

void ByteInput::leave(std::size_t /*used*/, std::size_t unused) noexcept {
    if (unused != 0 && cannot_leave_because_ != 0) {
        note_failure(cannot_leave_because_);
    }
}

}  // namespace console
