#pragma once

// Standard input and standard output as this platform reads and writes them:
// the platform switch, and the one header of the face that knows a system.

#include <span>

#if defined(_WIN32)
#include "windows/handle_input_room.hpp"
#include "windows/handle_output.hpp"
#else
#include <unistd.h>

#include "posix/descriptor_input_room.hpp"
#include "posix/descriptor_output.hpp"
#endif

namespace console {

#if defined(_WIN32)

enum class StandardHandle : unsigned char { input, output };

// GetStdHandle: nothing, where the process was given none.
[[nodiscard]] Handle standard_handle(StandardHandle which) noexcept;

// Read and written through their handles, not the C runtime's text
// streams, which read ahead and keep what they did not use.
class StandardInput final : public HandleInputRoom {
  public:
    StandardInput() noexcept
        : HandleInputRoom{standard_handle(StandardHandle::input),
                          placement_of(standard_handle(StandardHandle::input)), storage()} {}

  private:
    [[nodiscard]] static std::span<unsigned char> storage() noexcept;
};

class StandardOutput final : public HandleOutput {
  public:
    StandardOutput() noexcept : HandleOutput{standard_handle(StandardHandle::output)} {}
};

#else

// There is one standard input, and so one storage for its looks, static:
// only the pages that the input reaches are ever touched, where storage on
// the stack would be probed page by page at every start.
class StandardInput final : public DescriptorInputRoom {
  public:
    StandardInput() noexcept
        : DescriptorInputRoom{STDIN_FILENO, placement_of(STDIN_FILENO), storage()} {}

  private:
    [[nodiscard]] static std::span<unsigned char> storage() noexcept;
};

class StandardOutput final : public DescriptorOutput {
  public:
    StandardOutput() noexcept : DescriptorOutput{STDOUT_FILENO} {}
};

#endif

}  // namespace console
