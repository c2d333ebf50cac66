#include "posix/stream_socket_input.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace console {

// What a look finds stays aside from the peek offset until the next look.
std::span<const unsigned char> StreamSocketInput::look_ahead() noexcept {
    for (;;) {
        const ssize_t count = peek_offset_.peek(window_storage().data(), look_size(), 0);
        if (count > 0) {
            return window_storage().first(static_cast<std::size_t>(count));
        }
        if (count == 0 || !may_retry(POLLIN)) {
            return {};
        }
    }
}

// A receive waits for as many bytes as it asks for, up to the socket's
// SO_RCVLOWAT, however many the stream holds: a look asks for no more than
// the stream holds, or for one byte where it holds none or will not say,
// so that the low mark never keeps it waiting on bytes that are there.
std::size_t StreamSocketInput::look_size() noexcept {
    int held = 0;
    if (calls().bytes_held(descriptor(), &held) != 0) {
        return 1;
    }
    return std::clamp<std::size_t>(static_cast<std::size_t>(std::max(held, 0)), 1, window_size);
}

ssize_t StreamSocketInput::take_some(unsigned char* into, std::size_t size) noexcept {
    return peek_offset_.take(into, size, 0);
}

}  // namespace console
