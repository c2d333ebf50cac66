#include "windows/file_handle_input.hpp"

#include <cstdint>

namespace console {

// Past a Ctrl-Z the input has ended, and what was read after the bytes
// shown goes back.
std::span<const unsigned char> FileHandleInput::look() noexcept {
    if (at_ctrl_z()) {
        give_back(looked_count() - shown_count());
        forget_looks();
        return {};
    }
    const std::span<const unsigned char> bytes = read_up_to_ctrl_z(look_capacity);
    if (bytes.empty() && at_ctrl_z()) {
        // The input ends here, and nothing will be left by the reader.
        give_back(looked_count());
        forget_looks();
    }
    return bytes;
}

void FileHandleInput::leave(std::size_t used, std::size_t /*unused*/) noexcept {
    give_back(looked_count() - used);
    forget_ctrl_z();
    forget_looks();
}

void FileHandleInput::give_back(std::size_t count) noexcept {
    if (count == 0) {
        return;
    }
    if (const Outcome<std::int64_t> back =
            calls().seek(handle(), -static_cast<std::int64_t>(count));
        back.failed()) {
        note_failure(back.error);
    }
}

}  // namespace console
