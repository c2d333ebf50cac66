#include "windows/pipe_handle_input.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace console {

// Every byte shown before was used: the pipe gives them up now. Past a
// Ctrl-Z the input has ended.
std::span<const unsigned char> PipeHandleInput::look() noexcept {
    if (!take_from_pipe(shown_count())) {
        return {};
    }
    if (at_ctrl_z()) {
        forget_looks();
        return {};
    }
    return look_in_pipe();
}

void PipeHandleInput::leave(std::size_t used, std::size_t /*unused*/) noexcept {
    static_cast<void>(take_from_pipe(used));
    forget_ctrl_z();  // the pipe holds it still, for a later look to find
    forget_looks();
}

// A read of nothing waits until the pipe holds something, and takes none.
std::span<const unsigned char> PipeHandleInput::look_in_pipe() noexcept {
    for (;;) {
        const long count = calls().peek(handle(), window_storage().data(), window_size);
        if (count > 0) {
            return up_to_ctrl_z(static_cast<std::size_t>(count));
        }
        if (count < 0) {
            if (errno != EPIPE) {  // else the writer has gone, and nothing is left
                note_failure(errno);
            }
            return {};
        }
        // A non-blocking pipe, empty for now, is waited on by pauses, since
        // a change to its mode would be every reader's, and stay so where
        // the program is killed.
        if (calls().read(handle(), window_storage().data(), 0) < 0) {
            const int why = wait_to_retry(calls());
            if (why == 0) {
                continue;
            }
            if (why != EPIPE) {
                note_failure(why);
            }
            return {};
        }
    }
}

// Takes from the pipe what it showed and the reader used, the first bytes
// of the window. Where the pipe no longer holds them, another reader took
// some: that is told, and nothing is taken, since a read would take other
// bytes than those counted, or wait for bytes that the reads do not need.
// POSIX's pipes and sockets (posix/taken_as_used.cpp) take first and
// compare what they took, with a take that never waits; ReadFile has no
// such take, so here the comparison comes first. The two stay two for
// that.
bool PipeHandleInput::take_from_pipe(std::size_t count) noexcept {
    if (count == 0) {
        return true;
    }
    const long held = calls().peek(handle(), peeked_.data(), count);
    if (held < 0 && errno != EPIPE) {
        note_failure(errno);
        return false;
    }
    if (held < 0 || static_cast<std::size_t>(held) < count ||
        std::memcmp(peeked_.data(), window_storage().data(), count) != 0) {
        note_failure(EBUSY);
        return false;
    }
    const std::span<unsigned char> window = window_storage();
    while (count > 0) {
        const long taken = calls().read(handle(), window.data(), std::min(count, window.size()));
        if (taken <= 0) {
            note_failure(taken < 0 ? errno : EIO);  // the bytes looked at are gone
            return false;
        }
        count -= static_cast<std::size_t>(taken);
    }
    forget_looks();
    return true;
}

}  // namespace console
