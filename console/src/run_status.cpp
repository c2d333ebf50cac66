#include "console/run_status.hpp"

#include <cstdlib>
#include <cstring>

namespace console {

void write_error_line(std::FILE* stream, const char* program, FailedStream failed,
                      int error_number) noexcept {
    const char* what = failed == FailedStream::input ? "read" : "write";
    static_cast<void>(
        std::fprintf(stream, "%s: %s error: %s\n", program, what, std::strerror(error_number)));
}

int finish_run(const char* program, int read_error, ReportWriter& report) noexcept {
    // The input stays open: no failure to store anything can hide in its close.
    report.close();
    // A read error comes first in time, and one line tells the whole story.
    if (read_error != 0) {
        write_error_line(stderr, program, FailedStream::input, read_error);
        return EXIT_FAILURE;
    }
    if (report.error_number() != 0) {
        write_error_line(stderr, program, FailedStream::output, report.error_number());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

}  // namespace console
