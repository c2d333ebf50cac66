#pragma once

// Standard input and standard output as this platform reads and writes them.

#if defined(_WIN32)
#include <cstdio>

#include "console/stream_input.hpp"
#include "console/stream_output.hpp"
#else
#include <unistd.h>

#include <span>

#include "console/descriptor_input.hpp"
#include "console/descriptor_output.hpp"
#endif

namespace console {

#if defined(_WIN32)

// The C runtime's text streams translate line ends and Ctrl-Z, which the
// programs must see translated; the console lends itself to nothing else.
class StandardInput final : public StreamInput {
  public:
    StandardInput() noexcept : StreamInput{stdin} {}
};

class StandardOutput final : public StreamOutput {
  public:
    StandardOutput() noexcept : StreamOutput{stdout} {}
};

#else

// There is one standard input, and so one storage for its window, static:
// only the pages that the input reaches are ever touched, where storage on
// the stack would be probed page by page at every start.
class StandardInput final : public DescriptorInput {
  public:
    StandardInput() noexcept : DescriptorInput{STDIN_FILENO, kind_of(STDIN_FILENO), storage()} {}

  private:
    [[nodiscard]] static std::span<unsigned char> storage() noexcept;
};

class StandardOutput final : public DescriptorOutput {
  public:
    StandardOutput() noexcept : DescriptorOutput{STDOUT_FILENO} {}
};

#endif

}  // namespace console
