#include "stream_input.hpp"

#include <cerrno>

namespace console {

std::span<const unsigned char> StreamInput::look() noexcept {
    const int character = std::getc(stream_);
    if (character == EOF) {
        if (std::ferror(stream_) != 0) {
            // errno is read here, at the call that failed; anything later may change it.
            note_failure(errno);
        }
        return {};
    }
    byte_ = static_cast<unsigned char>(character);
    return {&byte_, 1};
}

void StreamInput::leave(std::size_t used, std::size_t unused) noexcept {
    static_cast<void>(used);
    if (unused != 0) {
        static_cast<void>(std::ungetc(byte_, stream_));
    }
}

}  // namespace console
