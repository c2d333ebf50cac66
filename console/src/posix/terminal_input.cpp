#include "posix/terminal_input.hpp"

#include <termios.h>
#include <unistd.h>

namespace console {
namespace {

[[nodiscard]] bool ends_a_line(const termios& mode, unsigned char character) noexcept {
    const auto disabled = static_cast<cc_t>(_POSIX_VDISABLE);
    return character == '\n' || (mode.c_cc[VEOL] != disabled && character == mode.c_cc[VEOL]) ||
           (mode.c_cc[VEOL2] != disabled && character == mode.c_cc[VEOL2]);
}

}  // namespace

// The byte shown last ended the last number: where it ends its line too,
// there is nothing left of the line to drop.
void TerminalInput::leave(std::size_t /*used*/, std::size_t unused) noexcept {
    termios mode{};
    if (calls().terminal_mode(descriptor(), &mode).failed() || (mode.c_lflag & ICANON) == 0) {
        return;
    }
    if (unused != 0 && ends_a_line(mode, landing()[0])) {
        return;
    }
    drop_rest_of_line(mode);
}

void TerminalInput::drop_rest_of_line(const termios& mode) noexcept {
    for (;;) {
        int held = 0;
        if (calls().bytes_held(descriptor(), &held).failed() || held <= 0) {
            return;
        }
        const std::span<const unsigned char> byte = read_into_landing(1);
        if (byte.empty() || ends_a_line(mode, byte[0])) {
            return;
        }
    }
}

}  // namespace console
