#pragma once

#include "console/output.hpp"
#include "console/value.hpp"

namespace console {

// Writes Report lines, each the decimal text of one Value and a "\n".
class ReportWriter {
  public:
    explicit ReportWriter(Output& output) noexcept : output_{output} {}

    // The three lines of a Report, in the order of the arguments.
    void write_lines(Value first, Value second, Value third) noexcept;

    // Hands over everything still held back and closes the output. No write
    // may follow.
    void close() noexcept { output_.close(); }

    // The output's.
    [[nodiscard]] int error_number() const noexcept { return output_.error_number(); }

  private:
    Output& output_;
};

}  // namespace console
