#include "windows/compared_before_taken.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "windows/pipe_handle_input.hpp"
#include "windows/socket_handle_input.hpp"

namespace console {

// Every byte shown before was used: the stream gives them up now. Past a
// Ctrl-Z the input has ended.
template <typename Stream>
std::span<const unsigned char> ComparedBeforeTaken<Stream>::look() noexcept {
    if (!take_shown(shown_count())) {
        return {};
    }
    if (ended_at_ctrl_z()) {
        return {};
    }
    return stream().look_ahead();
}

template <typename Stream>
void ComparedBeforeTaken<Stream>::leave(std::size_t used, std::size_t /*unused*/) noexcept {
    static_cast<void>(take_shown(used));
    forget_ctrl_z();  // the stream holds it still, for a later look to find
    forget_looks();
}

// Takes what the stream showed and the reader used, the first bytes of the
// window.
template <typename Stream>
bool ComparedBeforeTaken<Stream>::take_shown(std::size_t count) noexcept {
    if (count == 0) {
        return true;
    }
    const long held = stream().peek_at(peeked_.data(), count);
    if (held < 0 && errno != EPIPE) {
        note_failure(errno);
        return false;
    }
    if (held < 0 || static_cast<std::size_t>(held) < count ||
        std::memcmp(peeked_.data(), landing().data(), count) != 0) {
        note_failure(EBUSY);
        return false;
    }
    const std::span<unsigned char> window = landing();
    while (count > 0) {
        const long taken = stream().take(window.data(), std::min(count, window.size()));
        if (taken <= 0) {
            note_failure(taken < 0 ? errno : EIO);  // the bytes looked at are gone
            return false;
        }
        count -= static_cast<std::size_t>(taken);
    }
    forget_looks();
    return true;
}

template class ComparedBeforeTaken<PipeHandleInput>;
template class ComparedBeforeTaken<StreamSocketHandleInput>;

}  // namespace console
