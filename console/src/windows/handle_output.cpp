/*
 * Hands text to the handle until all of it is written or a failure cannot be retried, and notes
 * that failure, as it does one from the close.
 */
#include "windows/handle_output.hpp"

#include <cstddef>

namespace console {

void HandleOutput::hand_over(std::string_view text) noexcept {
    while (!text.empty()) {
        const Outcome<long> count = calls_.write(handle_, text.data(), text.size());
        if (!count.failed()) {
            // A write may take only a part: with 4 of 10 bytes written, the next turn starts at
            // the fifth.
            text.remove_prefix(static_cast<std::size_t>(count.value));
            continue;
        }
        if (const AfterFailure after = wait_to_retry(calls_, count.error); !after.retry) {
            note_failure(after.error);
            return;
        }
    }
}

void HandleOutput::close_stream() noexcept {
    if (const Outcome<int> closed = calls_.close(handle_); closed.failed()) {
        note_failure(closed.error);
    }
}

}  // namespace console
