#include "console/descriptor_input.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace console {
namespace {

[[nodiscard]] bool is_stream_socket(const SystemCalls& calls, int descriptor) noexcept {
    int type = 0;
    socklen_t size = sizeof type;
    return calls.getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &size) == 0 &&
           type == SOCK_STREAM;
}

// A file opened with O_DIRECT reads only whole blocks into aligned storage.
[[nodiscard]] bool is_direct(const SystemCalls& calls, int descriptor) noexcept {
#if defined(O_DIRECT)
    const int flags = calls.status_flags(descriptor);
    return flags >= 0 && (flags & O_DIRECT) != 0;
#else
    static_cast<void>(calls);
    static_cast<void>(descriptor);
    return false;
#endif
}

// Moves a descriptor of the input's own above the standard ones, which may
// be closed: a pipe of its own in place of a closed standard output would
// swallow the Report.
[[nodiscard]] int above_standard_descriptors(const SystemCalls& calls, int descriptor) noexcept {
    if (descriptor > STDERR_FILENO) {
        return descriptor;
    }
    const int moved = calls.duplicate_from(descriptor, STDERR_FILENO + 1);
    const int error_number = errno;
    static_cast<void>(calls.close(descriptor));
    errno = error_number;
    return moved;
}

void close_pipe(const SystemCalls& calls, std::array<int, 2>& ends) noexcept {
    for (int& end : ends) {
        if (end >= 0) {
            static_cast<void>(calls.close(end));
        }
        end = -1;
    }
}

// A pipe of the input's own, its ends closed on exec and above the
// standard descriptors; 0, or the errno of why it could not be made whole.
[[nodiscard]] int open_pipe(const SystemCalls& calls, std::array<int, 2>& ends) noexcept {
    std::array<int, 2> made{-1, -1};
    if (calls.pipe(made.data()) != 0) {
        return errno != 0 ? errno : EMFILE;
    }
    int why = 0;
    for (std::size_t end = 0; end < made.size(); ++end) {
        ends[end] = above_standard_descriptors(calls, made[end]);
        if (ends[end] < 0 && why == 0) {
            why = errno;
        }
    }
    if (why != 0) {
        close_pipe(calls, ends);
    }
    return why;
}

}  // namespace

InputKind kind_of(int descriptor, const SystemCalls& calls) noexcept {
    struct stat status {};
    if (calls.fstat(descriptor, &status) != 0) {
        return InputKind::other;  // the first read tells why
    }
    if (S_ISFIFO(status.st_mode)) {
        return InputKind::pipe;
    }
    if (S_ISSOCK(status.st_mode)) {
        return is_stream_socket(calls, descriptor) ? InputKind::stream_socket : InputKind::other;
    }
    return calls.lseek(descriptor, 0, SEEK_CUR) >= 0 ? InputKind::seekable : InputKind::other;
}

DescriptorInput::~DescriptorInput() {
    restore_peek_offset();
    close_pipe(calls_, own_pipe_);
}

std::span<const unsigned char> DescriptorInput::look() noexcept {
    switch (kind_) {
        case InputKind::pipe:
            // The reader used every byte shown: those it was not known to
            // need are taken now.
            return take_looked(taken_count_, shown_count_) ? look_in_pipe()
                                                           : std::span<const unsigned char>{};
        case InputKind::stream_socket:
            return take_looked(taken_count_, shown_count_) ? look_in_socket()
                                                           : std::span<const unsigned char>{};
        case InputKind::byte_by_byte:
            return read_ahead(1);
        case InputKind::seekable:
        case InputKind::other:
            break;
    }
    return read_ahead(window_.size());
}

// A pipe or a socket gives up what the reader will use before it is shown.
std::span<const unsigned char> DescriptorInput::claim(
    std::span<const unsigned char> looked) noexcept {
    if (kind_ != InputKind::pipe && kind_ != InputKind::stream_socket) {
        return looked;  // read took it
    }
    const std::size_t needed = bytes_needed(looked);
    const std::size_t taken = take_into_check(needed);
    if (error_number() != 0) {
        return {};
    }
    if (took_looked(0, taken, needed)) {
        shown_count_ = looked.size();
        taken_count_ = needed;
        return looked;
    }
    // Another reader took some of it in between: what this one took is
    // what it reads, all of it given up already.
    shown_count_ = taken_count_ = taken;
    return check_.first(taken);
}

void DescriptorInput::leave(std::size_t used, std::size_t unused) noexcept {
    switch (kind_) {
        case InputKind::pipe:
        case InputKind::stream_socket:
            if (used > taken_count_) {
                static_cast<void>(take_looked(taken_count_, used));
            } else if (used < taken_count_) {
                note_failure(EBUSY);  // taken for the reads, and not used by them: lost
            }
            shown_count_ = taken_count_ = 0;
            if (kind_ == InputKind::stream_socket) {
                restore_peek_offset();
            }
            break;
        case InputKind::seekable:
            if (unused != 0 &&
                calls_.lseek(descriptor_, -static_cast<off_t>(unused), SEEK_CUR) < 0) {
                note_failure(errno);
            }
            break;
        case InputKind::byte_by_byte:
        case InputKind::other:
            // What was read is gone from the stream: a terminal's line and a
            // datagram are the reader's whole, but a pipe's bytes are not.
            if (unused != 0 && cannot_leave_ != 0) {
                note_failure(cannot_leave_);
            }
            break;
    }
}

// tee(2) links the pipe's buffers into a pipe of the input's own without
// taking them; the bytes are then copied out of that one.
std::span<const unsigned char> DescriptorInput::look_in_pipe() noexcept {
    if (own_pipe_[0] < 0) {
        if (const int why = open_pipe(calls_, own_pipe_); why != 0) {
            return read_without_looking(why);
        }
    }
    for (;;) {
        const ssize_t count = calls_.tee(descriptor_, own_pipe_[1], window_.size());
        if (count > 0) {
            const auto size = static_cast<std::size_t>(count);
            if (!copy_from_own_pipe(window_.data(), size)) {
                return {};
            }
            return {window_.data(), size};
        }
        if (count == 0) {
            return {};
        }
        if (errno == EINVAL || errno == ENOSYS) {
            return read_without_looking(errno);  // no tee here, for this pipe or at all
        }
        if (!may_retry(POLLIN)) {
            return {};
        }
    }
}

// A pipe that cannot be looked at is read a byte at a time: the byte that
// ended the last number is then lost, and leave tells why.
std::span<const unsigned char> DescriptorInput::read_without_looking(int why) noexcept {
    cannot_leave_ = why;
    close_pipe(calls_, own_pipe_);
    kind_ = InputKind::byte_by_byte;
    return read_ahead(1);
}

std::span<const unsigned char> DescriptorInput::look_in_socket() noexcept {
    hide_peek_offset();
    for (;;) {
        const ssize_t count = calls_.recv(descriptor_, window_.data(), window_.size(), MSG_PEEK);
        if (count >= 0) {
            return {window_.data(), static_cast<std::size_t>(count)};
        }
        if (!may_retry(POLLIN)) {
            return {};
        }
    }
}

std::span<const unsigned char> DescriptorInput::read_ahead(std::size_t size) noexcept {
    for (;;) {
        const ssize_t count = calls_.read(descriptor_, window_.data(), size);
        if (count >= 0) {
            return {window_.data(), static_cast<std::size_t>(count)};
        }
        if (errno == EINVAL && kind_ == InputKind::seekable && is_direct(calls_, descriptor_)) {
            return read_direct();
        }
        if (!may_retry(POLLIN)) {
            return {};
        }
    }
}

// A file opened with O_DIRECT reads whole blocks from a block's start into
// aligned storage, and the offset may stand anywhere, where the last reader
// left it: the read begins at the block that holds the offset, and the
// window at the offset. A file takes nothing into check_, so the storage as
// a whole has room for a window aligned as it must be: storage aligned by
// the program itself would cost every start a page of its own.
std::span<const unsigned char> DescriptorInput::read_direct() noexcept {
    // std::align's header is more of the C++ library than musl builds take.
    const auto address =
        reinterpret_cast<std::uintptr_t>(storage_.data());  // NOLINT(*-reinterpret-cast)
    const std::size_t padding = (direct_alignment - address % direct_alignment) % direct_alignment;
    const std::span<unsigned char> blocks = storage_.subspan(padding, window_size);
    const off_t offset = calls_.lseek(descriptor_, 0, SEEK_CUR);
    const off_t start = offset - offset % static_cast<off_t>(direct_alignment);
    if (offset < 0 || calls_.lseek(descriptor_, start, SEEK_SET) < 0) {
        note_failure(errno);
        return {};
    }
    const auto skipped = static_cast<std::size_t>(offset - start);
    for (;;) {
        const ssize_t count = calls_.read(descriptor_, blocks.data(), blocks.size());
        if (count >= 0) {
            const auto size = static_cast<std::size_t>(count);
            if (size > skipped) {
                return blocks.subspan(skipped, size - skipped);
            }
            // Nothing at or after the offset: it goes back where it stood.
            if (calls_.lseek(descriptor_, offset, SEEK_SET) < 0) {
                note_failure(errno);
            }
            return {};
        }
        if (!may_retry(POLLIN)) {
            return {};
        }
    }
}

// Takes from the stream the bytes looked at from from to to, and holds
// what it took against them: another reader of the stream may have taken
// some in between, and then the bytes counted are not the bytes taken.
bool DescriptorInput::take_looked(std::size_t from, std::size_t to) noexcept {
    if (from >= to) {
        return true;
    }
    const std::size_t taken = take_into_check(to - from);
    if (error_number() != 0) {
        return false;
    }
    if (!took_looked(from, taken, to - from)) {
        note_failure(EBUSY);
        return false;
    }
    return true;
}

// Whether the taken bytes, now first in check_, are the count bytes
// looked at from from on.
bool DescriptorInput::took_looked(std::size_t from, std::size_t taken,
                                  std::size_t count) const noexcept {
    return taken == count && std::memcmp(check_.data(), window_.data() + from, count) == 0;
}

// As many of count bytes as the stream holds now, up to count.
std::size_t DescriptorInput::take_into_check(std::size_t count) noexcept {
    std::size_t taken = 0;
    while (taken < count) {
        const ssize_t got = take_some(check_.data() + taken, count - taken);
        if (got > 0) {
            taken += static_cast<std::size_t>(got);
        } else if (got == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
            break;  // no more there: another reader took it
        } else if (errno != EINTR) {
            note_failure(errno);
            break;
        }
    }
    return taken;
}

// A pipe's bytes are moved into the input's own pipe and copied out of it;
// a socket's are received.
ssize_t DescriptorInput::take_some(unsigned char* into, std::size_t size) noexcept {
    if (kind_ == InputKind::stream_socket) {
        return calls_.recv(descriptor_, into, size, MSG_DONTWAIT);
    }
    const ssize_t count = calls_.splice(descriptor_, own_pipe_[1], size);
    if (count < 0 && (errno == EINVAL || errno == ENOSYS)) {
        // Where splice cannot move these bytes, a plain read takes them as
        // well; it only waits where another reader took them first.
        return calls_.read(descriptor_, into, size);
    }
    if (count > 0 && !copy_from_own_pipe(into, static_cast<std::size_t>(count))) {
        return 0;  // the failure is noted
    }
    return count;
}

bool DescriptorInput::copy_from_own_pipe(unsigned char* into, std::size_t size) noexcept {
    std::size_t copied = 0;
    while (copied < size) {
        const ssize_t count = calls_.read(own_pipe_[0], into + copied, size - copied);
        if (count > 0) {
            copied += static_cast<std::size_t>(count);
        } else if (count == 0 || errno != EINTR) {
            note_failure(count == 0 ? EIO : errno);
            return false;
        }
    }
    return true;
}

// A peek on a socket whose SO_PEEK_OFF is set begins at that offset and
// moves it: the option is set aside while the input looks, and put back as
// it was found when the input leaves the rest.
void DescriptorInput::hide_peek_offset() noexcept {
#if defined(SO_PEEK_OFF)
    if (!peek_offset_known_) {
        peek_offset_known_ = true;
        socklen_t size = sizeof found_peek_offset_;
        if (calls_.getsockopt(descriptor_, SOL_SOCKET, SO_PEEK_OFF, &found_peek_offset_, &size) !=
            0) {
            found_peek_offset_ = -1;
        }
    }
    if (found_peek_offset_ >= 0 && !peek_offset_hidden_) {
        const int off = -1;
        peek_offset_hidden_ =
            calls_.setsockopt(descriptor_, SOL_SOCKET, SO_PEEK_OFF, &off, sizeof off) == 0;
    }
#endif
}

void DescriptorInput::restore_peek_offset() noexcept {
#if defined(SO_PEEK_OFF)
    if (peek_offset_hidden_) {
        peek_offset_hidden_ = false;
        if (calls_.setsockopt(descriptor_, SOL_SOCKET, SO_PEEK_OFF, &found_peek_offset_,
                              sizeof found_peek_offset_) != 0) {
            note_failure(errno);
        }
    }
#endif
}

bool DescriptorInput::may_retry(short events) noexcept {
    if (const int why = wait_to_retry(calls_, descriptor_, events); why != 0) {
        note_failure(why);
        return false;
    }
    return true;
}

}  // namespace console
