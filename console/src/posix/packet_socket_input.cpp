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
[[nodiscard]] int why_taken_elsewhere(Outcome<ssize_t> size) noexcept {
    return size.failed() && size.error != EAGAIN && size.error != EWOULDBLOCK ? size.error : EBUSY;
}

}  // namespace

std::span<const unsigned char> PacketSocketInput::look() noexcept {
    if (packet_size_ != 0) {
        if (packet_shown_ < packet_size_) {
            return peek_further_in_packet();
        }
        if (!take_packet()) {
            return {};
        }
    }
    return peek_at_packet();
}

// A packet is the reader's whole: one larger than a look, only peeked
// at so far, is taken now.
void PacketSocketInput::leave(std::size_t /*used*/, std::size_t /*unused*/) noexcept {
    if (packet_size_ != 0) {
        static_cast<void>(take_packet());
    }
}

std::span<const unsigned char> PacketSocketInput::peek_at_packet() noexcept {
    const std::span<unsigned char> into = landing();
    for (;;) {
        const Outcome<ssize_t> size = peek_offset_.peek(into.data(), into.size(), MSG_TRUNC);
        if (size.failed()) {
            if (!may_retry(size.error, POLLIN)) {
                return {};
            }
            continue;
        }
        if (static_cast<std::size_t>(size.value) > into.size()) {
            restore_peek_offset();
            packet_size_ = static_cast<std::size_t>(size.value);
            packet_shown_ = into.size();
            return into;
        }
        const Outcome<ssize_t> taken = peek_offset_.take(into.data(), into.size(), MSG_TRUNC);
        restore_peek_offset();
        if (!taken.failed() && static_cast<std::size_t>(taken.value) <= into.size()) {
            return into.first(static_cast<std::size_t>(taken.value));
        }
        if (!taken.failed() || (taken.error != EAGAIN && taken.error != EWOULDBLOCK)) {
            // Another reader's packet, larger, and cut; or a failure.
            note_failure(taken.failed() ? taken.error : EBUSY);
            return {};
        }
        // Another reader took the packet peeked at: the next is peeked at.
    }
}

// The next look of a packet larger than one: a peek past what was
// shown, into the scratch storage, over and over, as far as it goes.
std::span<const unsigned char> PacketSocketInput::peek_further_in_packet() noexcept {
    const std::span<unsigned char> into = landing();
    const std::size_t shown = packet_shown_;
    const std::size_t pieces = (shown + scratch_.size() - 1) / scratch_.size();
    if (pieces >= most_packet_looks) {
        packet_size_ = 0;  // left whole for the next reader, and told
        note_failure(EMSGSIZE);
        return {};
    }
    std::array<iovec, most_packet_looks> parts{};
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        parts[piece] = {scratch_.data(),
                        std::min(scratch_.size(), shown - piece * scratch_.size())};
    }
    parts[pieces] = {into.data(), into.size()};
    msghdr message{};
    message.msg_iov = parts.data();
    message.msg_iovlen = static_cast<decltype(message.msg_iovlen)>(pieces + 1);
    const Outcome<ssize_t> size = peek_offset_.peek_into_parts(&message, MSG_TRUNC);
    if (size.failed() || static_cast<std::size_t>(size.value) != packet_size_) {
        packet_size_ = 0;
        note_failure(why_taken_elsewhere(size));
        return {};
    }
    const std::size_t count = std::min(into.size(), packet_size_ - shown);
    packet_shown_ += count;
    return into.first(count);
}

// Takes the packet larger than a look that the reader was shown.
bool PacketSocketInput::take_packet() noexcept {
    const std::size_t expected = packet_size_;
    packet_size_ = packet_shown_ = 0;
    const Outcome<ssize_t> size = peek_offset_.take(nullptr, 0, MSG_TRUNC);
    restore_peek_offset();
    if (!size.failed() && static_cast<std::size_t>(size.value) == expected) {
        return true;
    }
    note_failure(why_taken_elsewhere(size));
    return false;
}

}  // namespace console
