#pragma once

#include <cstdio>

#include "console/value.hpp"

namespace console {

// Writes Report lines, each the decimal text of one Value and a "\n", and
// remembers why the first write to the stream failed.
class ReportWriter {
  public:
    explicit ReportWriter(std::FILE* stream) noexcept : stream_{stream} {}

    // One line.
    void write_line(Value value) noexcept;

    // Three lines, in the order of the arguments, in one write.
    void write_lines(Value first, Value second, Value third) noexcept;

    // Hands everything still buffered to the system and closes the stream.
    // Some file systems (NFS, SMB, FUSE) report a failed store only when the
    // file is closed, and a close left to the exit of the process would lose
    // that report. No write may follow.
    void close() noexcept;

    // The errno of the first write or close that failed, 0 if none did.
    [[nodiscard]] int error_number() const noexcept { return error_number_; }

  private:
    void note_result(int result) noexcept;

    std::FILE* stream_;
    int error_number_ = 0;
};

}  // namespace console
