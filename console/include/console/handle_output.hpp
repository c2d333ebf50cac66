#pragma once

// Windows only: writing a handle directly, with the line ends of the C
// runtime's text mode.

#include <array>
#include <cstddef>
#include <string_view>

#include "console/output.hpp"
#include "console/windows_calls.hpp"

namespace console {

// Holds the text back, each "\n" as "\r\n", and writes it at the close, as
// the text mode would. A handle that is closed or was never given fails
// the write, as any other failure does.
class HandleOutput : public Output {
  public:
    explicit HandleOutput(Handle handle, const WindowsCalls& calls = windows_calls()) noexcept
        : handle_{handle}, calls_{calls} {}
    ~HandleOutput() = default;

    void write(std::string_view text) noexcept override;
    // Closes the handle too, so that a failure only the close reports is
    // told.
    void close() noexcept override;

    // Room for a whole Report: three lines of at most 13 bytes.
    static constexpr std::size_t held_size = 64;

  private:
    void flush() noexcept;

    Handle handle_;
    const WindowsCalls& calls_;
    std::array<char, held_size> held_{};
    std::size_t held_count_ = 0;
};

}  // namespace console
