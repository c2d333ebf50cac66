/*
 * Writes text to a handle, pausing while it takes nothing, and notes the error of a failed write
 * or close.
 */
#include "console/handle_output.hpp"

#include <cerrno>
#include <cstddef>

namespace console {

void HandleOutput::hand_over(std::string_view text) noexcept {
    while (!text.empty()) {
        const long count = calls_.write(handle_, text.data(), text.size());
        if (count == 0) {
            calls_.pause();  // a full non-blocking pipe, waited on until it drains
            continue;
        }
        // The rest of the text is dropped, but what earlier turns wrote stays written.
        if (count < 0) {
            note_failure(errno);
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(count));
    }
}

void HandleOutput::close_stream() noexcept {
    if (calls_.close(handle_) != 0) {
        note_failure(errno);
    }
}

}  // namespace console
