#include "posix/peek_offset.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace console {

void PeekOffset::learn() noexcept {
    if (known_) {
        return;
    }
    known_ = true;
    if (const Outcome<int> asked = calls_.peek_offset(descriptor_, &offset_); asked.failed()) {
        offset_ = -1;
        if (asked.error != ENOPROTOOPT) {
            query_refused_.note(asked.error);
        }
    }
}

bool PeekOffset::is_set() noexcept {
    learn();
    return offset_ >= 0;
}

int PeekOffset::query_refused_because() noexcept {
    learn();
    return query_refused_.error_number();
}

Outcome<ssize_t> PeekOffset::peek(void* into, std::size_t size, int flags) noexcept {
    for (;;) {
        if (const int why = wait_for_bytes(); why != 0) {
            return {-1, why};
        }
        if (const int why = set_aside(); why != 0) {
            return {-1, why};
        }
        const int own_wait = is_set() ? MSG_DONTWAIT : 0;
        const Outcome<ssize_t> count =
            calls_.recv(descriptor_, into, size, MSG_PEEK | flags | own_wait);
        if (count.value > 0) {
            return count;
        }
        const int not_restored = restore();
        if (not_restored != 0) {
            return {-1, not_restored};
        }
        if (count.value == 0) {
            return count;  // the end, or an empty packet: no take to wait for
        }
        // Where the wait found bytes that are gone, another reader took them.
        if (own_wait == 0 || (count.error != EAGAIN && count.error != EWOULDBLOCK)) {
            return count;
        }
    }
}

Outcome<ssize_t> PeekOffset::peek_into_parts(msghdr* message, int flags) noexcept {
    if (const int why = set_aside(); why != 0) {
        return {-1, why};
    }
    return restored_after(calls_.recvmsg(descriptor_, message, MSG_PEEK | MSG_DONTWAIT | flags));
}

Outcome<ssize_t> PeekOffset::take(void* into, std::size_t size, int flags) noexcept {
    if (const int why = set_aside(); why != 0) {
        return {-1, why};
    }
    const Outcome<ssize_t> count = calls_.recv(descriptor_, into, size, flags | MSG_DONTWAIT);
    if (count.failed()) {
        return restored_after(count);
    }
    if (offset_ > 0) {
        offset_ = static_cast<int>(std::max<ssize_t>(offset_ - count.value, 0));
    }
    return count;
}

// The wait for a peek that does not wait, where the offset is set; none
// where the socket holds bytes already.
int PeekOffset::wait_for_bytes() noexcept {
    if (const int refused = query_refused_because(); refused != 0) {
        return refused;
    }
    if (!is_set() || holds_bytes()) {
        return 0;
    }
    return console::wait_for_bytes(calls_, descriptor_, *this);
}

// Where the socket will not say what it holds, a byte or the end is
// looked for at its head, with the offset aside for that look alone, which
// does not wait. Where the offset cannot be set aside or put back, there
// is no wait either: the peek that follows meets the failure and tells it.
bool PeekOffset::holds_bytes() noexcept {
    int held = 0;
    if (!calls_.bytes_held(descriptor_, &held).failed()) {
        return held > 0;
    }
    if (set_aside() != 0) {
        return true;
    }
    unsigned char byte = 0;
    const bool found = !calls_.recv(descriptor_, &byte, 1, MSG_PEEK | MSG_DONTWAIT).failed();
    return restore() != 0 || found;
}

Outcome<ssize_t> PeekOffset::restored_after(Outcome<ssize_t> received) noexcept {
    if (const int not_restored = restore(); not_restored != 0) {
        return {-1, not_restored};
    }
    return received;
}

int PeekOffset::set_aside() noexcept {
    if (const int refused = query_refused_because(); refused != 0) {
        return refused;
    }
    if (is_set() && !aside_) {
        if (const Outcome<int> set = calls_.set_peek_offset(descriptor_, -1); set.failed()) {
            return set.error;
        }
        aside_ = true;
    }
    return 0;
}

int PeekOffset::restore() noexcept {
    if (aside_) {
        aside_ = false;
        if (const Outcome<int> set = calls_.set_peek_offset(descriptor_, offset_); set.failed()) {
            return set.error;
        }
    }
    return 0;
}

}  // namespace console
