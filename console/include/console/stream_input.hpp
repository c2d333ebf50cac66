#pragma once

#include <cstddef>
#include <cstdio>
#include <span>

#include "console/input.hpp"

namespace console {

// A C stream, taken one character at a time: the reading of a platform
// whose text streams translate what they read (Windows), and of any stream
// that exists only as a FILE.
class StreamInput : public Input {
  public:
    explicit StreamInput(std::FILE* stream) noexcept : stream_{stream} {}
    ~StreamInput() = default;

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override;
    void leave(std::size_t used, std::size_t unused) noexcept override;

    std::FILE* stream_;
    unsigned char byte_ = 0;
};

}  // namespace console
