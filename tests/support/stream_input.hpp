#pragma once

#include <cstddef>
#include <cstdio>
#include <span>

#include "console/input.hpp"

namespace console {

// A C stream, taken one character at a time: any stream that exists only
// as a FILE. The programs read their handles and descriptors instead; the
// tests read this, as the C library's own fscanf reads, to hold the other
// inputs against.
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
