#include "windows/compared_before_taken.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace console {

// Every byte shown before was used: the stream gives them up now. Past a
// Ctrl-Z the input has ended.
std::span<const unsigned char> ComparedBeforeTaken::look() noexcept {
    if (!take_shown(shown_count())) {
        return {};
    }
    if (ended_at_ctrl_z()) {
        return {};
    }
    return peek();
}

void ComparedBeforeTaken::leave(std::size_t used, std::size_t /*unused*/) noexcept {
    static_cast<void>(take_shown(used));
    forget_ctrl_z();  // the stream holds it still, for a later look to find
    forget_looks();
}

// Takes what the stream showed and the reader used, the first bytes of the
// landing.
bool ComparedBeforeTaken::take_shown(std::size_t count) noexcept {
    if (count == 0) {
        return true;
    }
    const Outcome<long> held = peek_at(peeked_.data(), count);
    if (held.failed() && held.error != EPIPE) {
        note_failure(held.error);
        return false;
    }
    if (held.failed() || static_cast<std::size_t>(held.value) < count ||
        std::memcmp(peeked_.data(), landing().data(), count) != 0) {
        note_failure(EBUSY);
        return false;
    }
    const std::span<unsigned char> into = landing();
    while (count > 0) {
        const Outcome<long> taken = take(into.data(), std::min(count, into.size()));
        if (taken.value <= 0) {
            note_failure(taken.failed() ? taken.error : EIO);  // the bytes looked at are gone
            return false;
        }
        count -= static_cast<std::size_t>(taken.value);
    }
    forget_looks();
    return true;
}

}  // namespace console
