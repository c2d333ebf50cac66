#pragma once

// Windows only: writing a handle directly, with the line ends of the C
// runtime's text mode.

#include <string_view>

#include "console/output.hpp"
#include "windows/windows_calls.hpp"

namespace console {

// Writes each "\n" as "\r\n", as the text mode would. A handle that is
// closed or was never given fails the write, as any other failure does.
class HandleOutput : public Output {
  public:
    explicit HandleOutput(Handle handle, const WindowsCalls& table = windows_calls()) noexcept
        : Output{"\r\n"}, handle_{handle}, calls_{table} {}
    ~HandleOutput() = default;

  private:
    void hand_over(std::string_view text) noexcept override;
    // Closes the handle too, so that a failure only the close reports is
    // told.
    void close_stream() noexcept override;

    Handle handle_;
    Calls calls_;
};

}  // namespace console
