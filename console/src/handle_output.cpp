#include "console/handle_output.hpp"

#include <cerrno>

namespace console {

void HandleOutput::write(std::string_view text) noexcept {
    for (const char character : text) {
        if (held_count_ + 2 > held_.size()) {
            flush();
        }
        if (character == '\n') {
            held_[held_count_++] = '\r';
        }
        held_[held_count_++] = character;
    }
}

void HandleOutput::close() noexcept {
    flush();
    if (calls_.close(handle_) != 0) {
        note_failure(errno);
    }
}

void HandleOutput::flush() noexcept {
    std::string_view held{held_.data(), held_count_};
    held_count_ = 0;
    while (!held.empty()) {
        const long count = calls_.write(handle_, held.data(), held.size());
        if (count == 0) {
            calls_.pause();  // a full non-blocking pipe, waited on until it drains
            continue;
        }
        if (count < 0) {
            note_failure(errno);
            return;
        }
        held.remove_prefix(static_cast<std::size_t>(count));
    }
}

}  // namespace console
