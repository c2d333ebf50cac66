#pragma once

#include <cstdio>
#include <string_view>

#include "console/output.hpp"

namespace console {

// A C stream: the output to any stream that exists only as a FILE. The
// programs write their handles and descriptors instead.
class StreamOutput : public Output {
  public:
    explicit StreamOutput(std::FILE* stream) noexcept : stream_{stream} {}
    ~StreamOutput() = default;

    void write(std::string_view text) noexcept override;
    void close() noexcept override;

  private:
    std::FILE* stream_;
};

}  // namespace console
