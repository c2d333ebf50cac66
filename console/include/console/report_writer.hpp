#pragma once

#include "console/output.hpp"
#include "console/value.hpp"

namespace console {

// Writes Report lines, each the decimal text of one Value and a "\n".
class ReportWriter {
  public:
    explicit ReportWriter(Output& output) noexcept : output_{output} {}

    // One line.
    void write_line(Value value) noexcept;

    // Three lines, in the order of the arguments, in one write.
    void write_lines(Value first, Value second, Value third) noexcept;

    // Hands over everything still held back and closes the output. No write
    // may follow.
    void close() noexcept { output_.close(); }

    // The errno of the first write or close that failed, 0 if none did.
    [[nodiscard]] int error_number() const noexcept { return output_.error_number(); }

  private:
    Output& output_;
};

}  // namespace console
