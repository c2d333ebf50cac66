/*
 * Reads into the lent landing, repeating a failed read for as long as waiting allows it.
 */
#include "posix/descriptor_input.hpp"

#include <poll.h>
#include <sys/types.h>

#include "posix/wait.hpp"

namespace console {

std::span<const unsigned char> DescriptorInput::read_into_landing(std::size_t size) noexcept {
    for (;;) {
        const Outcome<ssize_t> count = calls_.read(descriptor_, landing_.data(), size);
        if (!count.failed()) {
            // A count of 0, the end of the stream, gives an empty span just as a failure does;
            // only the failure is noted.
            return landing_.first(static_cast<std::size_t>(count.value));
        }
        if (!may_retry(count.error, POLLIN)) {
            return {};
        }
    }
}

bool DescriptorInput::may_retry(int error, short events) noexcept {
    const AfterFailure after = wait_to_retry(calls_, descriptor_, events, error);
    if (!after.retry) {
        note_failure(after.error);
    }
    return after.retry;
}

}  // namespace console
