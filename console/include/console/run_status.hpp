#pragma once

#include "console/reader.hpp"
#include "console/report_writer.hpp"

namespace console {

// The last step of a run: closes the output, which hands it the rest of the
// Report, and checks both standard streams once. A read or write that failed
// is told in one line on standard error, "PROGRAM: read error: REASON" or
// "PROGRAM: write error: REASON", and makes the status EXIT_FAILURE;
// otherwise the status is EXIT_SUCCESS. Input that merely ended early, or
// held something other than numbers, is no error.
[[nodiscard]] int finish_run(const char* program, const ValueReader& numbers,
                             ReportWriter& report) noexcept;

}  // namespace console
