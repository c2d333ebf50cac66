#pragma once

#include <cstdio>
#include <string_view>

#include "console/output.hpp"

namespace console {

// A C stream: the output of a platform whose text streams translate line
// ends (Windows), and of any stream that exists only as a FILE.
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
