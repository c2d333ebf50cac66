/*
 * Gathers small texts in held_ and writes them to the descriptor together. A text that would
 * overflow the room left sends the held text out first.
 */
#include "console/descriptor_output.hpp"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace console {

void DescriptorOutput::write(std::string_view text) noexcept {
    // Held text goes out first to keep the order. Were held_ 16 bytes with 10 held, 8 more would
    // flush and then be held, while 20 would flush and go straight out.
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
    if (calls_.close(descriptor_) != 0) {
        note_failure(errno);
    }
}

void DescriptorOutput::flush() noexcept {
    write_through({held_.data(), held_count_});
    held_count_ = 0;
}

void DescriptorOutput::write_through(std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t count = calls_.write(descriptor_, text.data(), text.size());
        if (count >= 0) {
            // A write may take only part: 3 bytes taken of 8 leave 5 for the next round.
            text.remove_prefix(static_cast<std::size_t>(count));
        } else if (const int why = wait_to_retry(calls_, descriptor_, POLLOUT); why != 0) {
            note_failure(why);
            return;
        }
    }
}

}  // namespace console
