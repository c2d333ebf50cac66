#include "console/descriptor_input.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace console {
namespace {

[[nodiscard]] Placement unknown(int error_number) noexcept {
    return {InputKind::byte_by_byte, error_number != 0 ? error_number : EIO};
}

[[nodiscard]] Placement socket_placement(const SystemCalls& calls, int descriptor) noexcept {
    int type = 0;
    socklen_t size = sizeof type;
    if (calls.getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &size) != 0) {
        return unknown(errno);
    }
    // Every type of socket but a stream keeps the bounds of what was sent.
    return {type == SOCK_STREAM ? InputKind::stream_socket : InputKind::packet_socket};
}

// A terminal hands over a line per read in canonical mode, and what has
// come otherwise. A pseudo-terminal's master side reports its terminal's
// mode, but reads what came, lines or not.
[[nodiscard]] Placement terminal_placement(const SystemCalls& calls, int descriptor) noexcept {
    termios mode{};
    if (calls.terminal_mode(descriptor, &mode) != 0) {
        return unknown(errno);
    }
    unsigned int number = 0;
    const bool master_side = calls.pseudo_terminal_number(descriptor, &number) == 0;
    return {!master_side && (mode.c_lflag & ICANON) != 0 ? InputKind::line_terminal
                                                         : InputKind::byte_by_byte};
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

Placement placement_of(int descriptor, const SystemCalls& calls) noexcept {
    struct stat status {};
    if (calls.fstat(descriptor, &status) != 0) {
        return unknown(errno);
    }
    if (S_ISFIFO(status.st_mode)) {
        return {InputKind::pipe};
    }
    if (S_ISSOCK(status.st_mode)) {
        return socket_placement(calls, descriptor);
    }
    if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) {
        // A file opened not to seek (as FUSE may) cannot be set back.
        return calls.lseek(descriptor, 0, SEEK_CUR) >= 0 ? Placement{InputKind::file}
                                                         : unknown(errno);
    }
    // Not by lseek: devices, eventfds and their like seek without moving.
    return terminal_placement(calls, descriptor);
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
        case InputKind::stream_socket: {
            // The peek offset stays aside from the last look for this take.
            const bool took = take_looked(taken_count_, shown_count_);
            restore_peek_offset();
            return took ? look_in_socket() : std::span<const unsigned char>{};
        }
        case InputKind::packet_socket:
            if (packet_size_ != 0) {
                if (packet_shown_ < packet_size_) {
                    return look_further_in_packet();
                }
                if (!take_packet()) {
                    return {};
                }
            }
            return look_at_packet();
        case InputKind::byte_by_byte:
            return read_one_byte();
        case InputKind::file:
        case InputKind::line_terminal:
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
    const std::size_t taken = take_into_copy(needed);
    if (error_number() != 0) {
        return {};
    }
    if (taken_match_looked(0, taken, needed)) {
        shown_count_ = looked.size();
        taken_count_ = needed;
        return looked;
    }
    // Another reader took some of it in between: what this one took is
    // what it reads, all of it given up already.
    shown_count_ = taken_count_ = taken;
    return taken_copy_.first(taken);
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
            restore_peek_offset();
            shown_count_ = taken_count_ = 0;
            break;
        case InputKind::packet_socket:
            // A packet is the reader's whole: one larger than the window,
            // only looked at so far, is taken now.
            if (packet_size_ != 0) {
                static_cast<void>(take_packet());
            }
            break;
        case InputKind::file:
            if (unused != 0 &&
                calls_.lseek(descriptor_, -static_cast<off_t>(unused), SEEK_CUR) < 0) {
                note_failure(errno);
            }
            break;
        case InputKind::line_terminal:
        case InputKind::byte_by_byte:
            // What was read is gone from the stream: a terminal's line or
            // character is the reader's, but a pipe's bytes are not, nor
            // those of an input of unknown kind.
            if (unused != 0 && cannot_leave_because_ != 0) {
                note_failure(cannot_leave_because_);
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
    cannot_leave_because_ = why;
    close_pipe(calls_, own_pipe_);
    kind_ = InputKind::byte_by_byte;
    return read_ahead(1);
}

std::span<const unsigned char> DescriptorInput::look_in_socket() noexcept {
    for (;;) {
        if (!wait_for_bytes() || !hide_peek_offset()) {
            return {};
        }
        const ssize_t count =
            calls_.recv(descriptor_, window_.data(), window_.size(), MSG_PEEK | peek_flags());
        if (count > 0) {
            return {window_.data(), static_cast<std::size_t>(count)};  // aside until the next look
        }
        const int why = errno;
        restore_peek_offset();
        errno = why;
        if (count == 0 || !may_peek_again()) {
            return {};
        }
    }
}

// A packet is looked at before it is taken, since a receive cuts one that
// is larger than the window. One that fits is then taken whole at once:
// what is taken is what the reader is shown, even where another reader
// took the packet looked at in between. A larger one is shown a window at
// a time, looked at each time, and taken once the reader is past it.
std::span<const unsigned char> DescriptorInput::look_at_packet() noexcept {
    for (;;) {
        if (!wait_for_bytes() || !hide_peek_offset()) {
            return {};
        }
        const ssize_t size = calls_.recv(descriptor_, window_.data(), window_.size(),
                                         MSG_PEEK | MSG_TRUNC | peek_flags());
        if (size < 0) {
            const int why = errno;
            restore_peek_offset();
            errno = why;
            if (!may_peek_again()) {
                return {};
            }
            continue;
        }
        if (static_cast<std::size_t>(size) > window_.size()) {
            restore_peek_offset();
            packet_size_ = static_cast<std::size_t>(size);
            packet_shown_ = window_.size();
            return window_;
        }
        const ssize_t taken =
            calls_.recv(descriptor_, window_.data(), window_.size(), MSG_TRUNC | MSG_DONTWAIT);
        const int why = errno;
        restore_peek_offset();
        if (taken >= 0 && static_cast<std::size_t>(taken) <= window_.size()) {
            return {window_.data(), static_cast<std::size_t>(taken)};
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
// was shown, into the check storage, over and over, as far as it goes.
std::span<const unsigned char> DescriptorInput::look_further_in_packet() noexcept {
    const std::size_t shown = packet_shown_;
    const std::size_t pieces = (shown + taken_copy_.size() - 1) / taken_copy_.size();
    if (pieces >= most_packet_windows) {
        packet_size_ = 0;  // left whole for the next reader, and told
        note_failure(EMSGSIZE);
        return {};
    }
    std::array<iovec, most_packet_windows> parts{};
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        parts[piece] = {taken_copy_.data(),
                        std::min(taken_copy_.size(), shown - piece * taken_copy_.size())};
    }
    parts[pieces] = {window_.data(), window_.size()};
    msghdr message{};
    message.msg_iov = parts.data();
    message.msg_iovlen = static_cast<decltype(message.msg_iovlen)>(pieces + 1);
    if (!hide_peek_offset()) {
        return {};
    }
    const ssize_t size = calls_.recvmsg(descriptor_, &message, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    const int why = errno;
    restore_peek_offset();
    if (size < 0 || static_cast<std::size_t>(size) != packet_size_) {
        // Gone, or another packet in its place: another reader took it.
        packet_size_ = 0;
        note_failure(size < 0 && why != EAGAIN && why != EWOULDBLOCK ? why : EBUSY);
        return {};
    }
    const std::size_t count = std::min(window_.size(), packet_size_ - shown);
    packet_shown_ += count;
    return window_.first(count);
}

// Takes the packet larger than the window that the reader was shown.
bool DescriptorInput::take_packet() noexcept {
    const std::size_t expected = packet_size_;
    packet_size_ = packet_shown_ = 0;
    static_cast<void>(hide_peek_offset());
    const ssize_t size = calls_.recv(descriptor_, nullptr, 0, MSG_TRUNC | MSG_DONTWAIT);
    const int why = errno;
    restore_peek_offset();
    if (size >= 0 && static_cast<std::size_t>(size) == expected) {
        return true;
    }
    note_failure(size < 0 && why != EAGAIN && why != EWOULDBLOCK ? why : EBUSY);
    return false;
}

// An input of unknown kind may be a socket that keeps the bounds of
// packets, whose read of one byte would cut a packet without a word: each
// byte is looked at first, and a packet of more than one byte is left
// whole, told, until a receive finds no socket.
std::span<const unsigned char> DescriptorInput::read_one_byte() noexcept {
    if (may_be_packets_) {
        for (;;) {
            iovec byte{window_.data(), 1};
            msghdr message{};
            message.msg_iov = &byte;
            message.msg_iovlen = 1;
            ssize_t count = calls_.recvmsg(descriptor_, &message, MSG_PEEK);
            if (count > 0 && (message.msg_flags & MSG_TRUNC) == 0) {
                count = calls_.recvmsg(descriptor_, &message, 0);
            }
            if (count >= 0 && (message.msg_flags & MSG_TRUNC) != 0) {
                note_failure(cannot_leave_because_);
                return {};
            }
            if (count >= 0) {
                return {window_.data(), static_cast<std::size_t>(count)};
            }
            if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
                break;  // no socket here: a read says what fails, if anything
            }
            if (!may_retry(POLLIN)) {
                return {};
            }
        }
        may_be_packets_ = false;
    }
    return read_ahead(1);
}

std::span<const unsigned char> DescriptorInput::read_ahead(std::size_t size) noexcept {
    for (;;) {
        const ssize_t count = calls_.read(descriptor_, window_.data(), size);
        if (count >= 0) {
            return {window_.data(), static_cast<std::size_t>(count)};
        }
        if (errno == EINVAL && kind_ == InputKind::file && is_direct(calls_, descriptor_)) {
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
// window at the offset. A file takes nothing into taken_copy_, so the storage as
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
            // The failure is told; the offset stays where it stood, for
            // whoever reads next.
            static_cast<void>(calls_.lseek(descriptor_, offset, SEEK_SET));
            return {};
        }
    }
}

// Takes from the stream the bytes looked at from from to to, and holds
// what it took against them: another reader of the stream may have taken
// some in between, and then the bytes counted are not the bytes taken.
// Windows' pipes (handle_input.cpp) are compared before they are taken
// instead, since a read there waits on a pipe that another reader emptied;
// here no take waits (splice with SPLICE_F_NONBLOCK, recv with
// MSG_DONTWAIT), so the take comes first and leaves no gap between the
// comparison and the bytes taken. The two stay two for that.
bool DescriptorInput::take_looked(std::size_t from, std::size_t to) noexcept {
    if (from >= to) {
        return true;
    }
    const std::size_t taken = take_into_copy(to - from);
    if (error_number() != 0) {
        return false;
    }
    if (!taken_match_looked(from, taken, to - from)) {
        note_failure(EBUSY);
        return false;
    }
    return true;
}

// Whether the taken bytes, now first in taken_copy_, are the count bytes
// looked at from from on.
bool DescriptorInput::taken_match_looked(std::size_t from, std::size_t taken,
                                         std::size_t count) const noexcept {
    return taken == count && std::memcmp(taken_copy_.data(), window_.data() + from, count) == 0;
}

// As many of count bytes as the stream holds now, up to count.
std::size_t DescriptorInput::take_into_copy(std::size_t count) noexcept {
    std::size_t taken = 0;
    while (taken < count) {
        const ssize_t got = take_some(taken_copy_.data() + taken, count - taken);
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
// moves it; a take moves it back. The option is set aside for each look and
// the takes that follow it, and put back as it was found before the input
// waits again, leaves the rest or ends: never aside while the input waits,
// where the program may be killed.
bool DescriptorInput::peek_offset_in_use() noexcept {
    if (!peek_offset_known_) {
        peek_offset_known_ = true;
        if ((kind_ != InputKind::stream_socket && kind_ != InputKind::packet_socket) ||
            calls_.peek_offset(descriptor_, &found_peek_offset_) != 0) {
            found_peek_offset_ = -1;
        }
    }
    return found_peek_offset_ >= 0;
}

// Where the peek offset is set aside for a look that does not wait, the
// wait comes first, as the look would have waited: for as long as the
// socket's receive timeout, which then ends it with EAGAIN.
bool DescriptorInput::wait_for_bytes() noexcept {
    if (!peek_offset_in_use()) {
        return true;
    }
    int timeout = -1;
    const int flags = calls_.status_flags(descriptor_);
    timeval limit{};
    socklen_t size = sizeof limit;
    if (flags >= 0 && (flags & O_NONBLOCK) == 0 &&
        calls_.getsockopt(descriptor_, SOL_SOCKET, SO_RCVTIMEO, &limit, &size) == 0 &&
        (limit.tv_sec > 0 || limit.tv_usec > 0)) {
        const long long milliseconds =
            static_cast<long long>(limit.tv_sec) * 1000 + (limit.tv_usec + 999) / 1000;
        timeout = static_cast<int>(std::min<long long>(milliseconds, INT_MAX));
    }
    pollfd waiting{descriptor_, POLLIN, 0};
    for (;;) {
        const int ready = calls_.poll(&waiting, 1, timeout);
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            note_failure(ready == 0 ? EAGAIN : errno);
            return false;
        }
    }
}

// A look that follows its own wait does not wait again.
int DescriptorInput::peek_flags() noexcept {
    return peek_offset_in_use() ? MSG_DONTWAIT : 0;
}

// After a look that failed with errno: true to look again.
bool DescriptorInput::may_peek_again() noexcept {
    if (peek_offset_in_use() && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return true;  // another reader took what the wait found
    }
    return may_retry(POLLIN);
}

bool DescriptorInput::hide_peek_offset() noexcept {
    if (peek_offset_in_use() && !peek_offset_hidden_) {
        if (calls_.set_peek_offset(descriptor_, -1) != 0) {
            note_failure(errno);
            return false;
        }
        peek_offset_hidden_ = true;
    }
    return true;
}

void DescriptorInput::restore_peek_offset() noexcept {
    if (peek_offset_hidden_) {
        peek_offset_hidden_ = false;
        if (calls_.set_peek_offset(descriptor_, found_peek_offset_) != 0) {
            note_failure(errno);
        }
    }
}

bool DescriptorInput::may_retry(short events) noexcept {
    if (const int why = wait_to_retry(calls_, descriptor_, events); why != 0) {
        note_failure(why);
        return false;
    }
    return true;
}

}  // namespace console
