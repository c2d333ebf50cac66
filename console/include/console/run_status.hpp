#pragma once

#include <cstdio>

#include "console/report_writer.hpp"

namespace console {

enum class FailedStream : unsigned char { input, output };

// The words for an errno in an error line. For the errors that the programs
// tell of their input and output, these are the GNU C library's words on
// every build: musl words several otherwise ("No file descriptors
// available" for EMFILE), and msvcrt has none for the errors of sockets and
// messages ("Unknown error" for ENOTSOCK). For any other errno, the C
// library's own.
[[nodiscard]] const char* error_words(int error_number) noexcept;

// The one line that tells a failure: "PROGRAM: read error: REASON" for the
// input, "PROGRAM: write error: REASON" for the output, REASON being the
// error's words.
void write_error_line(std::FILE* stream, const char* program, FailedStream failed,
                      int error_number) noexcept;

// The last step of a run: closes the output, which hands it the rest of the
// Report, and checks both standard streams once. read_error is the
// input's error number, 0 where it read without failing. A read or write
// that failed is told in its error line on standard error and makes the
// status EXIT_FAILURE; otherwise the status is EXIT_SUCCESS. Input that
// merely ended early, or held something other than numbers, is no error.
[[nodiscard]] int finish_run(const char* program, int read_error, ReportWriter& report) noexcept;

}  // namespace console
