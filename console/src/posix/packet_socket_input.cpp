#include "posix/packet_socket_input.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace console {
namespace {

// Gone, or another packet in its place: another reader took it.
[[nodiscard]] int why_taken_elsewhere(ssize_t size, int error_number) noexcept {
    return size < 0 && error_number != EAGAIN && error_number != EWOULDBLOCK ? error_number : EBUSY;
}

}  // namespace

std::span<const unsigned char> PacketSocketInput::look() noexcept {
    if (packet_size_ != 0) {
        if (packet_shown_ < packet_size_) {
            return look_further_in_packet();
        }
        if (!take_packet()) {
            return {};
        }
    }
    return look_at_packet();
}

// A packet is the reader's whole: one larger than the window, only looked
// at so far, is taken now.
void PacketSocketInput::leave(std::size_t /*used*/, std::size_t /*unused*/) noexcept {
    if (packet_size_ != 0) {
        static_cast<void>(take_packet());
    }
}

std::span<const unsigned char> PacketSocketInput::look_at_packet() noexcept {
    const std::span<unsigned char> window = window_storage();
    for (;;) {
        const ssize_t size = peek_offset_.peek(window.data(), window.size(), MSG_TRUNC);
        if (size < 0) {
            if (!may_retry(POLLIN)) {
                return {};
            }
            continue;
        }
        if (static_cast<std::size_t>(size) > window.size()) {
            restore_peek_offset();
            packet_size_ = static_cast<std::size_t>(size);
            packet_shown_ = window.size();
            return window;
        }
        const ssize_t taken = peek_offset_.take(window.data(), window.size(), MSG_TRUNC);
        const int why = errno;
        restore_peek_offset();
        if (taken >= 0 && static_cast<std::size_t>(taken) <= window.size()) {
            return window.first(static_cast<std::size_t>(taken));
        }
        if (taken >= 0 || (why != EAGAIN && why != EWOULDBLOCK)) {
            // Another reader's packet, larger, and cut; or a failure.
            note_failure(taken >= 0 ? EBUSY : why);
            return {};
        }
        // Another reader took the packet looked at: the next is looked at.
    }
}

// The next window of a packet larger than the window: a look past what
// was shown, into the scratch storage, over and over, as far as it goes.
std::span<const unsigned char> PacketSocketInput::look_further_in_packet() noexcept {
    const std::span<unsigned char> window = window_storage();
    const std::size_t shown = packet_shown_;
    const std::size_t pieces = (shown + scratch_.size() - 1) / scratch_.size();
    if (pieces >= most_packet_windows) {
        packet_size_ = 0;  // left whole for the next reader, and told
        note_failure(EMSGSIZE);
        return {};
    }
    std::array<iovec, most_packet_windows> parts{};
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        parts[piece] = {scratch_.data(),
                        std::min(scratch_.size(), shown - piece * scratch_.size())};
    }
    parts[pieces] = {window.data(), window.size()};
    msghdr message{};
    message.msg_iov = parts.data();
    message.msg_iovlen = static_cast<decltype(message.msg_iovlen)>(pieces + 1);
    const ssize_t size = peek_offset_.peek_into_parts(&message, MSG_TRUNC);
    const int why = errno;
    if (size < 0 || static_cast<std::size_t>(size) != packet_size_) {
        packet_size_ = 0;
        note_failure(why_taken_elsewhere(size, why));
        return {};
    }
    const std::size_t count = std::min(window.size(), packet_size_ - shown);
    packet_shown_ += count;
    return window.first(count);
}

// Takes the packet larger than the window that the reader was shown.
bool PacketSocketInput::take_packet() noexcept {
    const std::size_t expected = packet_size_;
    packet_size_ = packet_shown_ = 0;
    const ssize_t size = peek_offset_.take(nullptr, 0, MSG_TRUNC);
    const int why = errno;
    restore_peek_offset();
    if (size >= 0 && static_cast<std::size_t>(size) == expected) {
        return true;
    }
    note_failure(why_taken_elsewhere(size, why));
    return false;
}

}  // namespace console
