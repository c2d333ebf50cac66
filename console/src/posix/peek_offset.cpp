#include "posix/peek_offset.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace console {

bool PeekOffset::in_use() noexcept {
    if (!known_) {
        known_ = true;
        if (calls_.peek_offset(descriptor_, &found_) != 0) {
            query_refused_because_ = errno == ENOPROTOOPT ? 0 : (errno != 0 ? errno : EIO);
            found_ = -1;
        }
    }
    return found_ >= 0 || query_refused_because_ != 0;
}

int PeekOffset::wait_for_bytes() noexcept {
    if (!in_use()) {
        return 0;
    }
    if (query_refused_because_ != 0) {
        return query_refused_because_;
    }
    if (holds_bytes()) {
        return 0;  // no wait: the look finds them
    }
    const int flags = calls_.status_flags(descriptor_);
    const bool blocking = flags >= 0 && (flags & O_NONBLOCK) == 0;
    int timeout = -1;
    timeval limit{};
    socklen_t size = sizeof limit;
    if (blocking && calls_.getsockopt(descriptor_, SOL_SOCKET, SO_RCVTIMEO, &limit, &size) == 0 &&
        (limit.tv_sec > 0 || limit.tv_usec > 0)) {
        const long long milliseconds =
            static_cast<long long>(limit.tv_sec) * 1000 + (limit.tv_usec + 999) / 1000;
        timeout = static_cast<int>(std::min<long long>(milliseconds, INT_MAX));
    }
    return low_mark_above_one() ? wait_in_slices(timeout) : wait_once(timeout);
}

// Where the socket will not say what it holds, a byte or the end is
// looked for at its head, with the offset aside for that look alone, which
// does not wait. Where the offset cannot be set aside or put back, there
// is no wait either: the look that follows meets the failure and tells it.
bool PeekOffset::holds_bytes() noexcept {
    int held = 0;
    if (calls_.bytes_held(descriptor_, &held) == 0) {
        return held > 0;
    }
    if (set_aside() != 0) {
        return true;
    }
    unsigned char byte = 0;
    const bool found = calls_.recv(descriptor_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) >= 0;
    return restore() != 0 || found;
}

// A poll of a TCP socket finds it readable only once it holds SO_RCVLOWAT
// bytes, where a receive would end with fewer.
bool PeekOffset::low_mark_above_one() const noexcept {
    int low_mark = 1;
    socklen_t size = sizeof low_mark;
    return calls_.getsockopt(descriptor_, SOL_SOCKET, SO_RCVLOWAT, &low_mark, &size) == 0 &&
           low_mark > 1;
}

int PeekOffset::wait_once(int timeout) noexcept {
    pollfd waiting{descriptor_, POLLIN, 0};
    for (;;) {
        const int ready = calls_.poll(&waiting, 1, timeout);
        if (ready > 0) {
            return 0;
        }
        if (ready == 0 || errno != EINTR) {
            return ready == 0 ? EAGAIN : errno;
        }
    }
}

// Polls of a slice each, which a byte short of the low mark does not end,
// with a look at what the socket holds after each, as far as the timeout
// goes.
int PeekOffset::wait_in_slices(int timeout) noexcept {
    constexpr int slice = 10;  // milliseconds
    for (int waited = 0; timeout < 0 || waited < timeout; waited += slice) {
        const int this_slice = timeout < 0 ? slice : std::min(slice, timeout - waited);
        const int why = wait_once(this_slice);
        if (why == 0 || holds_bytes()) {
            return 0;
        }
        if (why != EAGAIN) {
            return why;
        }
    }
    return EAGAIN;
}

int PeekOffset::look_flags() noexcept {
    return in_use() ? MSG_DONTWAIT : 0;
}

bool PeekOffset::emptied_by_another_reader(int error_number) noexcept {
    return in_use() && (error_number == EAGAIN || error_number == EWOULDBLOCK);
}

int PeekOffset::set_aside() noexcept {
    if (in_use() && query_refused_because_ != 0) {
        return query_refused_because_;
    }
    if (in_use() && !aside_) {
        if (calls_.set_peek_offset(descriptor_, -1) != 0) {
            return errno;
        }
        aside_ = true;
    }
    return 0;
}

int PeekOffset::restore() noexcept {
    if (aside_) {
        aside_ = false;
        if (calls_.set_peek_offset(descriptor_, found_) != 0) {
            return errno;
        }
    }
    return 0;
}

}  // namespace console
