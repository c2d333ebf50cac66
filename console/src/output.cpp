/*
 * Gathers text in held_, with line_end_ for each newline, and hands it over when full or closing.
 */
#include "console/output.hpp"

#include <algorithm>

namespace console {

void Output::write(std::string_view text) noexcept {
    for (const char character : text) {
        const std::string_view piece =
            character == '\n' ? line_end_ : std::string_view{&character, 1};
        // A piece goes in whole: with one byte free, a two-byte line end flushes first.
        if (piece.size() > held_.size() - held_count_) {
            flush();
        }
        std::copy(piece.begin(), piece.end(),
                  held_.begin() + static_cast<std::ptrdiff_t>(held_count_));
        held_count_ += piece.size();
    }
}

void Output::close() noexcept {
    flush();
    close_stream();
}

void Output::flush() noexcept {
    if (held_count_ != 0) {
        hand_over({held_.data(), held_count_});
    }
    // Emptied even after a failed hand_over, so no text goes twice.
    held_count_ = 0;
}

}  // namespace console
