/*
 * Reads into the lent window, waiting and repeating after failures that allow it.
 */
#include "posix/descriptor_stream.hpp"

#include <poll.h>
#include <sys/types.h>

#include "posix/wait.hpp"

namespace console {

std::span<const unsigned char> DescriptorStream::read_into_window(std::size_t size) noexcept {
    for (;;) {
        const ssize_t count = calls_.read(descriptor_, window_storage_.data(), size);
        if (count >= 0) {
            return window_storage_.first(static_cast<std::size_t>(count));
        }
        if (!may_retry(POLLIN)) {
            return {};
        }
    }
}

bool DescriptorStream::may_retry(short events) noexcept {
    // The error is not passed in but left in errno, so nothing that changes errno may come between
    // the failed call and this one.
    return went_through(wait_to_retry(calls_, descriptor_, events));
}

}  // namespace console
