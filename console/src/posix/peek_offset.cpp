#include "posix/peek_offset.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace console {

bool PeekOffset::in_use() noexcept {
    if (!known_) {
        known_ = true;
        if (calls_.peek_offset(descriptor_, &offset_) != 0) {
            query_refused_because_ = errno == ENOPROTOOPT ? 0 : (errno != 0 ? errno : EIO);
            offset_ = -1;
        }
    }
    return offset_ >= 0 || query_refused_because_ != 0;
}

ssize_t PeekOffset::peek(void* into, std::size_t size, int flags) noexcept {
    for (;;) {
        if (const int why = wait_for_bytes(); why != 0) {
            errno = why;
            return -1;
        }
        if (const int why = set_aside(); why != 0) {
            errno = why;
            return -1;
        }
        const int own_wait = in_use() ? MSG_DONTWAIT : 0;
        const ssize_t count = calls_.recv(descriptor_, into, size, MSG_PEEK | flags | own_wait);
        if (count > 0) {
            return count;
        }
        const int why = errno;
        const int not_restored = restore();
        if (count == 0 && not_restored == 0) {
            return 0;  // the end, or an empty packet: no take to wait for
        }
        // Where the wait found bytes that are gone, another reader took them.
        if (own_wait == 0 || (why != EAGAIN && why != EWOULDBLOCK) || not_restored != 0) {
            errno = not_restored != 0 ? not_restored : why;
            return -1;
        }
    }
}

ssize_t PeekOffset::peek_into_parts(msghdr* message, int flags) noexcept {
    if (const int why = set_aside(); why != 0) {
        errno = why;
        return -1;
    }
    return restored_after(calls_.recvmsg(descriptor_, message, MSG_PEEK | MSG_DONTWAIT | flags));
}

ssize_t PeekOffset::take(void* into, std::size_t size, int flags) noexcept {
    if (const int why = set_aside(); why != 0) {
        errno = why;
        return -1;
    }
    const ssize_t count = calls_.recv(descriptor_, into, size, flags | MSG_DONTWAIT);
    if (count < 0) {
        return restored_after(count);
    }
    if (offset_ > 0) {
        offset_ = static_cast<int>(std::max<ssize_t>(offset_ - count, 0));
    }
    return count;
}

// The wait for a look that does not wait, where the offset is in use; none
// where the socket holds bytes already.
int PeekOffset::wait_for_bytes() noexcept {
    if (!in_use()) {
        return 0;
    }
    if (query_refused_because_ != 0) {
        return query_refused_because_;
    }
    if (holds_bytes()) {
        return 0;
    }
    return console::wait_for_bytes(calls_, descriptor_, *this);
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

ssize_t PeekOffset::restored_after(ssize_t count) noexcept {
    const int why = errno;
    if (const int not_restored = restore(); not_restored != 0) {
        errno = not_restored;
        return -1;
    }
    errno = why;
    return count;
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
        if (calls_.set_peek_offset(descriptor_, offset_) != 0) {
            return errno;
        }
    }
    return 0;
}

}  // namespace console
