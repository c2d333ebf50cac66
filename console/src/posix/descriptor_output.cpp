#include "posix/descriptor_output.hpp"

#include <poll.h>

#include <cerrno>
#include <cstddef>

#include "posix/wait.hpp"

namespace console {

void DescriptorOutput::hand_over(std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t count = calls_.write(descriptor_, text.data(), text.size());
        if (count >= 0) {
            text.remove_prefix(static_cast<std::size_t>(count));
        } else if (const int why = wait_to_retry(calls_, descriptor_, POLLOUT); why != 0) {
            note_failure(why);
            return;
        }
    }
}

void DescriptorOutput::close_stream() noexcept {
    if (calls_.close(descriptor_) != 0) {
        note_failure(errno);
    }
}

}  // namespace console
