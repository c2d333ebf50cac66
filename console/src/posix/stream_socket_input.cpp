#include "posix/stream_socket_input.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>

namespace console {

// What a look finds stays aside from the peek offset until the next look.
std::span<const unsigned char> StreamSocketInput::peek() noexcept {
    for (;;) {
        const Outcome<ssize_t> count = peek_offset_.peek(landing().data(), peek_size(), 0);
        if (count.value > 0) {
            return landing().first(static_cast<std::size_t>(count.value));
        }
        if (count.value == 0 || !may_retry(count.error, POLLIN)) {
            return {};
        }
    }
}

// A receive waits for as many bytes as it asks for, up to the socket's
// SO_RCVLOWAT, however many the stream holds: a peek asks for no more than
// the stream holds, or for one byte where it holds none or will not say,
// so that the low mark never keeps it waiting on bytes that are there.
std::size_t StreamSocketInput::peek_size() noexcept {
    int held = 0;
    if (calls().bytes_held(descriptor(), &held).failed()) {
        return 1;
    }
    return std::clamp<std::size_t>(static_cast<std::size_t>(std::max(held, 0)), 1, look_capacity);
}

Outcome<ssize_t> StreamSocketInput::take_some(unsigned char* into, std::size_t size) noexcept {
    return peek_offset_.take(into, size, 0);
}

}  // namespace console
