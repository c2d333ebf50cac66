#include "console/descriptor_output.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace console {

void DescriptorOutput::write(std::string_view text) noexcept {
    if (text.size() > held_.size() - held_count_) {
        flush();
    }
    if (text.size() > held_.size()) {
        write_through(text);
        return;
    }
    std::copy(text.begin(), text.end(), held_.begin() + static_cast<std::ptrdiff_t>(held_count_));
    held_count_ += text.size();
}

void DescriptorOutput::close() noexcept {
    flush();
    if (::close(descriptor_) != 0) {
        note_failure(errno);
    }
}

void DescriptorOutput::flush() noexcept {
    write_through({held_.data(), held_count_});
    held_count_ = 0;
}

void DescriptorOutput::write_through(std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t count = ::write(descriptor_, text.data(), text.size());
        if (count >= 0) {
            text.remove_prefix(static_cast<std::size_t>(count));
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            note_failure(errno);
            return;
        }
        // Someone else made the stream non-blocking; wait as a blocking write would.
        pollfd waiting{descriptor_, POLLOUT, 0};
        while (::poll(&waiting, 1, -1) < 0) {
            if (errno != EINTR) {
                note_failure(errno);
                return;
            }
        }
    }
}

}  // namespace console
