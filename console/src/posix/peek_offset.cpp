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
            return 0;
        }
        if (ready == 0 || errno != EINTR) {
            return ready == 0 ? EAGAIN : errno;
        }
    }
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
