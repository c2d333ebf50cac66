#include "posix/taken_as_used.hpp"

#include <sys/types.h>

#include <cerrno>
#include <cstring>

namespace console {

std::span<const unsigned char> TakenAsUsed::look() noexcept {
    for (;;) {
        const bool took = take_looked(taken_count_, shown_count_);
        after_takes();
        if (!took) {
            return {};
        }
        const std::span<const unsigned char> looked = peek();
        if (looked.empty()) {
            return {};
        }
        const std::span<const unsigned char> shown = claim(looked);
        if (error_number() != 0) {
            after_takes();  // a take that failed ends the takes of this look
            return {};
        }
        if (!shown.empty()) {
            return shown;
        }
    }
}

void TakenAsUsed::leave(std::size_t used, std::size_t /*unused*/) noexcept {
    if (used > taken_count_) {
        static_cast<void>(take_looked(taken_count_, used));
    } else if (used < taken_count_) {
        note_failure(EBUSY);  // taken for the reads, and not used by them: lost
    }
    after_takes();
    shown_count_ = taken_count_ = 0;
}

std::span<const unsigned char> TakenAsUsed::claim(std::span<const unsigned char> looked) noexcept {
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

// Takes from the stream the bytes looked at from from to to, and holds
// what it took against them. Windows' pipes (windows/pipe_handle_input.cpp)
// are compared before they are taken instead, since a read there waits on
// a pipe that another reader emptied: the two stay two for that.
bool TakenAsUsed::take_looked(std::size_t from, std::size_t to) noexcept {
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
bool TakenAsUsed::taken_match_looked(std::size_t from, std::size_t taken,
                                     std::size_t count) const noexcept {
    return taken == count && std::memcmp(taken_copy_.data(), landing().data() + from, count) == 0;
}

// As many of count bytes as the stream holds now, up to count.
std::size_t TakenAsUsed::take_into_copy(std::size_t count) noexcept {
    std::size_t taken = 0;
    while (taken < count) {
        const Outcome<ssize_t> got = take_some(taken_copy_.data() + taken, count - taken);
        if (got.value > 0) {
            taken += static_cast<std::size_t>(got.value);
        } else if (got.value == 0 || got.error == EAGAIN || got.error == EWOULDBLOCK) {
            break;  // no more there: another reader took it
        } else if (got.error != EINTR) {
            note_failure(got.error);
            break;
        }
    }
    return taken;
}

}  // namespace console
