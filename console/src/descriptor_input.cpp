#include "console/descriptor_input.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>

namespace console {
namespace {

#if defined(__linux__)
[[nodiscard]] bool make_pipe(std::array<int, 2>& ends) noexcept {
    return ::pipe2(ends.data(), O_CLOEXEC) == 0;
}

ssize_t pipe_tee(int from, int to, std::size_t size) {
    return ::tee(from, to, size, 0);
}

// Never waits for room in the pipe it fills, which is new and empty.
ssize_t pipe_splice(int from, int to, std::size_t size) {
    return ::splice(from, nullptr, to, nullptr, size, SPLICE_F_NONBLOCK);
}

#else
[[nodiscard]] bool make_pipe(std::array<int, 2>& ends) noexcept {
    if (::pipe(ends.data()) != 0) {
        return false;
    }
    for (const int end : ends) {
        static_cast<void>(::fcntl(end, F_SETFD, FD_CLOEXEC));
    }
    return true;
}

ssize_t pipe_tee(int from, int to, std::size_t size) {
    static_cast<void>(from);
    static_cast<void>(to);
    static_cast<void>(size);
    errno = ENOSYS;
    return -1;
}

ssize_t pipe_splice(int from, int to, std::size_t size) {
    return pipe_tee(from, to, size);
}

#endif

constexpr SystemCalls kernel_calls{::read, pipe_tee, pipe_splice, ::recv, ::lseek, ::poll};

[[nodiscard]] bool is_stream_socket(int descriptor) noexcept {
    int type = 0;
    socklen_t size = sizeof type;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM;
}

// Moves a descriptor of the input's own above the standard ones, which may
// be closed: a pipe of its own in place of a closed standard output would
// swallow the Report.
[[nodiscard]] int above_standard_descriptors(int descriptor) noexcept {
    if (descriptor > STDERR_FILENO) {
        return descriptor;
    }
    const int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    static_cast<void>(::close(descriptor));
    return moved;
}

// A pipe of the input's own, its ends closed on exec and above the
// standard descriptors; false if it could not be made whole.
[[nodiscard]] bool open_pipe(std::array<int, 2>& ends) noexcept {
    std::array<int, 2> made{-1, -1};
    if (!make_pipe(made)) {
        return false;
    }
    for (std::size_t end = 0; end < made.size(); ++end) {
        ends[end] = above_standard_descriptors(made[end]);
    }
    return ends[0] >= 0 && ends[1] >= 0;
}

void close_pipe(std::array<int, 2>& ends) noexcept {
    for (int& end : ends) {
        if (end >= 0) {
            static_cast<void>(::close(end));
        }
        end = -1;
    }
}

// What is taken from a pipe is moved, not copied, into a pipe of the
// input's own, made for each take and closed at once. That frees the
// stream's pages while they are still warm for its writer: a pipe kept for
// many takes held them too long, and a reader behind a fast writer was a
// third slower.
[[nodiscard]] ssize_t move_into_a_new_pipe(const SystemCalls& calls, int descriptor,
                                           std::size_t size) noexcept {
    std::array<int, 2> taken_pipe{-1, -1};
    if (!open_pipe(taken_pipe)) {
        close_pipe(taken_pipe);
        errno = ENOSYS;  // then the bytes are read instead
        return -1;
    }
    const ssize_t count = calls.splice(descriptor, taken_pipe[1], size);
    const int error_number = errno;
    close_pipe(taken_pipe);
    errno = error_number;
    return count;
}

}  // namespace

const SystemCalls& system_calls() noexcept {
    return kernel_calls;
}

InputKind kind_of(int descriptor) noexcept {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return InputKind::other;  // the first read tells why
    }
    if (S_ISFIFO(status.st_mode)) {
        return InputKind::pipe;
    }
    if (S_ISSOCK(status.st_mode)) {
        return is_stream_socket(descriptor) ? InputKind::stream_socket : InputKind::other;
    }
    return ::lseek(descriptor, 0, SEEK_CUR) >= 0 ? InputKind::seekable : InputKind::other;
}

DescriptorInput::~DescriptorInput() {
    close_pipe(own_pipe_);
}

std::span<const unsigned char> DescriptorInput::look() noexcept {
    switch (kind_) {
        case InputKind::pipe:
            return take_looked() ? look_in_pipe() : std::span<const unsigned char>{};
        case InputKind::stream_socket:
            return take_looked() ? look_in_socket() : std::span<const unsigned char>{};
        case InputKind::byte_by_byte:
            return read_ahead(1);
        case InputKind::seekable:
        case InputKind::other:
            break;
    }
    return read_ahead(buffer_.size());
}

void DescriptorInput::leave(std::size_t used, std::size_t unused) noexcept {
    switch (kind_) {
        case InputKind::pipe:
        case InputKind::stream_socket:
            looked_ = used;
            static_cast<void>(take_looked());
            looked_ = 0;
            break;
        case InputKind::seekable:
            if (unused != 0 &&
                calls_.lseek(descriptor_, -static_cast<off_t>(unused), SEEK_CUR) < 0) {
                note_failure(errno);
            }
            break;
        case InputKind::byte_by_byte:
        case InputKind::other:
            break;  // what was read is gone from the stream
    }
}

// tee(2) links the pipe's buffers into a pipe of the input's own without
// taking them; the bytes are then copied out of that one.
std::span<const unsigned char> DescriptorInput::look_in_pipe() noexcept {
    if (own_pipe_[0] < 0 && !open_pipe(own_pipe_)) {
        kind_ = InputKind::byte_by_byte;
        return read_ahead(1);
    }
    for (;;) {
        const ssize_t count = calls_.tee(descriptor_, own_pipe_[1], buffer_.size());
        if (count > 0) {
            const auto size = static_cast<std::size_t>(count);
            if (!copy_from_own_pipe(size)) {
                return {};
            }
            looked_ = size;
            return {buffer_.data(), size};
        }
        if (count == 0) {
            return {};
        }
        if (errno == EINVAL || errno == ENOSYS) {
            // No tee here, for this pipe or at all.
            kind_ = InputKind::byte_by_byte;
            return read_ahead(1);
        }
        if (!may_retry(POLLIN)) {
            return {};
        }
    }
}

std::span<const unsigned char> DescriptorInput::look_in_socket() noexcept {
    for (;;) {
        const ssize_t count = calls_.recv(descriptor_, buffer_.data(), buffer_.size(), MSG_PEEK);
        if (count >= 0) {
            looked_ = static_cast<std::size_t>(count);
            return {buffer_.data(), looked_};
        }
        if (!may_retry(POLLIN)) {
            return {};
        }
    }
}

std::span<const unsigned char> DescriptorInput::read_ahead(std::size_t size) noexcept {
    for (;;) {
        const ssize_t count = calls_.read(descriptor_, buffer_.data(), size);
        if (count >= 0) {
            return {buffer_.data(), static_cast<std::size_t>(count)};
        }
        if (!may_retry(POLLIN)) {
            return {};
        }
    }
}

// Takes from the stream the bytes looked at.
bool DescriptorInput::take_looked() noexcept {
    while (looked_ > 0) {
        const ssize_t count = take_some(looked_);
        if (count > 0) {
            looked_ -= static_cast<std::size_t>(count);
        } else if (count == 0) {
            looked_ = 0;  // another reader took them
        } else if (!may_retry(POLLIN)) {
            looked_ = 0;
            return false;
        }
    }
    return true;
}

// A pipe's bytes are moved, not copied, into a second pipe of the input's
// own. Anything else's are read; they are in the window already, so where
// they land in the buffer no longer matters.
ssize_t DescriptorInput::take_some(std::size_t size) noexcept {
    if (kind_ == InputKind::pipe) {
        const ssize_t count = move_into_a_new_pipe(calls_, descriptor_, size);
        if (count >= 0 || (errno != EINVAL && errno != ENOSYS)) {
            return count;
        }
    }
    return calls_.read(descriptor_, buffer_.data(), size);
}

bool DescriptorInput::copy_from_own_pipe(std::size_t size) noexcept {
    std::size_t copied = 0;
    while (copied < size) {
        const ssize_t count = ::read(own_pipe_[0], buffer_.data() + copied, size - copied);
        if (count > 0) {
            copied += static_cast<std::size_t>(count);
        } else if (count == 0 || errno != EINTR) {
            note_failure(count == 0 ? EIO : errno);
            return false;
        }
    }
    return true;
}

bool DescriptorInput::may_retry(short events) noexcept {
    const int error_number = errno;
    if (error_number == EINTR) {
        return true;
    }
    if (error_number == EAGAIN || error_number == EWOULDBLOCK) {
        // Someone else made the stream non-blocking; wait as a blocking read would.
        pollfd waiting{descriptor_, events, 0};
        while (calls_.poll(&waiting, 1, -1) < 0) {
            if (errno != EINTR) {
                note_failure(errno);
                return false;
            }
        }
        return true;
    }
    note_failure(error_number);
    return false;
}

}  // namespace console
