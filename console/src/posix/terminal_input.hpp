#pragma once

// A terminal, whatever its mode.

#include <termios.h>

#include <cstddef>
#include <span>

#include "posix/descriptor_input.hpp"

namespace console {

// Read a byte at a time, as a shell's read reads one, so that no read takes
// more than the reader uses, whatever the terminal's mode is or becomes
// while the program waits: another process may make it raw, cbreak or
// EXTPROC, under which a read hands over every line queued. At the leave,
// a terminal in canonical mode then has the rest of the line that holds the
// last number read and dropped, as a person at it expects: what was typed
// after it on that line was typed for this program, not as the shell's
// next command. Out of canonical mode, everything after the character that
// ended the last number stays.
class TerminalInput final : public DescriptorInput {
  public:
    TerminalInput(int descriptor, std::span<unsigned char> storage,
                  const SystemCalls& table) noexcept
        : DescriptorInput{descriptor, storage, table} {}

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override {
        return read_into_landing(1);
    }
    void leave(std::size_t used, std::size_t unused) noexcept override;

    // Reads and drops what is left of the line, as far as the terminal
    // holds it: a line that Ctrl-D ended has no line end to read to. Its
    // reads do not wait, so the mode stays the one that the leave found.
    void drop_rest_of_line(const termios& mode) noexcept;
};

}  // namespace console
