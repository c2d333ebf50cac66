/*
 * Reads into the landing, cuts the bytes at the first Ctrl-Z, and keeps the counts by which the
 * derived inputs later take bytes or give them back.
 */
#include "windows/handle_input.hpp"

#include <cstring>

namespace console {

std::span<const unsigned char> HandleInput::read_up_to_ctrl_z(std::size_t size) noexcept {
    for (;;) {
        const Outcome<long> count = calls_.read(handle_, landing_.data(), size);
        if (!count.failed()) {
            return up_to_ctrl_z(static_cast<std::size_t>(count.value));
        }
        if (!may_retry(count.error)) {
            return {};
        }
    }
}

std::span<const unsigned char> HandleInput::up_to_ctrl_z(std::size_t count) noexcept {
    const auto* const found =
        static_cast<const unsigned char*>(std::memchr(landing_.data(), ctrl_z, count));
    // With 5 bytes read and a Ctrl-Z at index 2, looked is 5 and shown is 2: the Ctrl-Z and the 2
    // bytes after it stay hidden from the reader.
    looked_count_ = count;
    shown_count_ = found != nullptr ? static_cast<std::size_t>(found - landing_.data()) : count;
    at_ctrl_z_ = found != nullptr;
    return landing_.first(shown_count_);
}

}  // namespace console
