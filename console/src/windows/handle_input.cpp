#include "windows/handle_input.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace console {

HandleKind kind_of(Handle handle, const WindowsCalls& calls) noexcept {
    switch (calls.type(handle)) {
        case HandleType::disk:
            return calls.seek(handle, 0) >= 0 ? HandleKind::file : HandleKind::other;
        case HandleType::pipe:
            return HandleKind::pipe;
        case HandleType::character:
        case HandleType::unknown:
            break;
    }
    return HandleKind::other;  // the first read tells why, if it fails
}

// Every byte shown before was used: a pipe gives them up now. Past a
// Ctrl-Z the input has ended.
std::span<const unsigned char> HandleInput::look() noexcept {
    if (kind_ == HandleKind::pipe && !take_from_pipe(shown_count_)) {
        return {};
    }
    if (at_ctrl_z_) {
        if (kind_ == HandleKind::file) {
            give_back(looked_count_ - shown_count_);
        }
        looked_count_ = shown_count_ = 0;
        return {};
    }
    switch (kind_) {
        case HandleKind::pipe:
            return look_in_pipe();
        case HandleKind::byte_by_byte:
            return read_ahead(1);
        case HandleKind::file:
        case HandleKind::other:
            break;
    }
    return read_ahead(window_.size());
}

void HandleInput::leave(std::size_t used, std::size_t unused) noexcept {
    static_cast<void>(unused);
    switch (kind_) {
        case HandleKind::pipe:
            static_cast<void>(take_from_pipe(used));
            at_ctrl_z_ = false;  // the pipe holds it still, for a later look to find
            break;
        case HandleKind::file:
            give_back(looked_count_ - used);
            at_ctrl_z_ = false;
            break;
        case HandleKind::byte_by_byte:
        case HandleKind::other:
            // What was read is gone: a console's line is the reader's whole,
            // but a pipe's bytes are not.
            break;
    }
    looked_count_ = shown_count_ = 0;
}

// A read of nothing waits until the pipe holds something, and takes none.
std::span<const unsigned char> HandleInput::look_in_pipe() noexcept {
    for (;;) {
        const long count = calls_.peek(handle_, window_.data(), window_.size());
        if (count > 0) {
            return up_to_ctrl_z(static_cast<std::size_t>(count));
        }
        if (count < 0) {
            if (errno == ENOSYS || errno == EINVAL) {
                // A pipe that cannot be looked at, as a pipe from outside
                // Wine: the byte that ends the last number is lost with it.
                kind_ = HandleKind::byte_by_byte;
                return read_ahead(1);
            }
            if (errno != EPIPE) {  // else the writer has gone, and nothing is left
                note_failure(errno);
            }
            return {};
        }
        // A non-blocking pipe, empty for now, is waited on by pauses, since
        // a change to its mode would be every reader's, and stay so where
        // the program is killed.
        if (calls_.read(handle_, window_.data(), 0) < 0) {
            const int why = wait_to_retry(calls_);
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

std::span<const unsigned char> HandleInput::read_ahead(std::size_t size) noexcept {
    for (;;) {
        const long count = calls_.read(handle_, window_.data(), size);
        if (count >= 0) {
            return up_to_ctrl_z(static_cast<std::size_t>(count));
        }
        if (const int why = wait_to_retry(calls_); why != 0) {
            // A pipe whose writer has gone has ended; anything else failed.
            if (why != EPIPE) {
                note_failure(why);
            }
            return {};
        }
    }
}

std::span<const unsigned char> HandleInput::up_to_ctrl_z(std::size_t count) noexcept {
    const auto* const found =
        static_cast<const unsigned char*>(std::memchr(window_.data(), ctrl_z, count));
    looked_count_ = count;
    shown_count_ = found != nullptr ? static_cast<std::size_t>(found - window_.data()) : count;
    at_ctrl_z_ = found != nullptr;
    if (shown_count_ == 0 && at_ctrl_z_) {
        // The input ends here, and nothing will be left by the reader.
        if (kind_ == HandleKind::file) {
            give_back(looked_count_);
        }
        looked_count_ = 0;
        return {};
    }
    return window_.first(shown_count_);
}

// Takes from a pipe what it showed and the reader used, the first bytes of
// the window. Where the pipe no longer holds them, another reader took
// some: that is told, and nothing is taken, since a read would take other
// bytes than those counted, or wait for bytes that the reads do not need.
// POSIX's pipes and sockets (descriptor_input.cpp) take first and compare
// what they took, with a take that never waits; ReadFile has no such
// take, so here the comparison comes first. The two stay two for that.
bool HandleInput::take_from_pipe(std::size_t count) noexcept {
    if (count == 0) {
        return true;
    }
    const long held = calls_.peek(handle_, peeked_.data(), count);
    if (held < 0 && errno != EPIPE) {
        note_failure(errno);
        return false;
    }
    if (held < 0 || static_cast<std::size_t>(held) < count ||
        std::memcmp(peeked_.data(), window_.data(), count) != 0) {
        note_failure(EBUSY);
        return false;
    }
    while (count > 0) {
        const long taken = calls_.read(handle_, window_.data(), std::min(count, window_.size()));
        if (taken <= 0) {
            note_failure(taken < 0 ? errno : EIO);  // the bytes looked at are gone
            return false;
        }
        count -= static_cast<std::size_t>(taken);
    }
    shown_count_ = 0;
    return true;
}

void HandleInput::give_back(std::size_t count) noexcept {
    if (count != 0 && calls_.seek(handle_, -static_cast<std::int64_t>(count)) < 0) {
        note_failure(errno);
    }
}

}  // namespace console
