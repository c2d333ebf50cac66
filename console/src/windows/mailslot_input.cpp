/*
 * Reads one message per look, after asking for its size so that one too large is refused unread.
 */
#include "windows/mailslot_input.hpp"

#include <cerrno>

namespace console {

std::span<const unsigned char> MailslotInput::look() noexcept {
    if (ended_at_ctrl_z()) {
        return {};
    }
    unsigned long next_size = 0;
    // A failed size query is not noted, and the read goes ahead; a message of exactly
    // look_capacity bytes still fits.
    if (!calls().mailslot_info(handle(), &next_size).failed() && next_size > look_capacity) {
        note_failure(EMSGSIZE);
        return {};
    }
    return read_up_to_ctrl_z(look_capacity);
}

}  // namespace console
