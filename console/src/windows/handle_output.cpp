#include "windows/handle_output.hpp"

#include <cerrno>
#include <cstddef>

namespace console {

void HandleOutput::hand_over(std::string_view text) noexcept {
    while (!text.empty()) {
        const long count = calls_.write(handle_, text.data(), text.size());
        if (count >= 0) {
            text.remove_prefix(static_cast<std::size_t>(count));
        } else if (const int why = wait_to_retry(calls_); why != 0) {
            note_failure(why);
            return;
        }
    }
}

void HandleOutput::close_stream() noexcept {
    if (calls_.close(handle_) != 0) {
        note_failure(errno);
    }
}

}  // namespace console
