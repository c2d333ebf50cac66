#pragma once

// A terminal in canonical mode.

#include "posix/descriptor_stream.hpp"

namespace console {

// Each read gives a line, the reader's whole: what the reader does not use
// of it is the terminal's line, not the next reader's, and the next line
// stays in the terminal.
class LineTerminalInput final : public DescriptorStream {
  public:
    LineTerminalInput(int descriptor, std::span<unsigned char> storage,
                      const SystemCalls& calls) noexcept
        : DescriptorStream{descriptor, storage, calls} {}

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override {
        return read_into_window(window_size);
    }
    void leave(std::size_t /*used*/, std::size_t /*unused*/) noexcept override {}
};

}  // namespace console
