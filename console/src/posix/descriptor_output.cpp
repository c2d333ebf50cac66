/*
 * Writes text out until none is left or a failure cannot be retried, and notes that failure.
 */
#include "posix/descriptor_output.hpp"

#include <poll.h>

#include <cstddef>

#include "posix/wait.hpp"

namespace console {

void DescriptorOutput::hand_over(std::string_view text) noexcept {
    while (!text.empty()) {
        const Outcome<ssize_t> count = calls_.write(descriptor_, text.data(), text.size());
        if (!count.failed()) {
            // Only the bytes taken are dropped, so a retry after a later failure starts at the
            // first unwritten byte.
            text.remove_prefix(static_cast<std::size_t>(count.value));
            continue;
        }
        if (const AfterFailure after = wait_to_retry(calls_, descriptor_, POLLOUT, count.error);
            !after.retry) {
            note_failure(after.error);
            return;
        }
    }
}

void DescriptorOutput::close_stream() noexcept {
    if (const Outcome<int> closed = calls_.close(descriptor_); closed.failed()) {
        note_failure(closed.error);
    }
}

}  // namespace console
