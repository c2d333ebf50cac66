#include "console/stream_output.hpp"

#include <cerrno>

namespace console {

void StreamOutput::write(std::string_view text) noexcept {
    // The GNU C library's fwrite may count bytes that a failed write lost:
    // only the error flag tells for sure.
    if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size() ||
        std::ferror(stream_) != 0) {
        // errno is read here, at the call that failed; anything later may change it.
        note_failure(errno);
    }
}

void StreamOutput::close() noexcept {
    if (std::fclose(stream_) != 0) {
        note_failure(errno);
    }
    stream_ = nullptr;
}

}  // namespace console
