#include "console/run_status.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace console {
namespace {

void tell_error(const char* program, const char* what, int error_number) noexcept {
    static_cast<void>(
        std::fprintf(stderr, "%s: %s error: %s\n", program, what, std::strerror(error_number)));
}

}  // namespace

int finish_run(const char* program, const ValueReader& numbers, ReportWriter& report) noexcept {
    // The input stays open: no failure to store anything can hide in its close.
    report.close();
    // A read error comes first in time, and one line tells the whole story.
    if (numbers.error_number() != 0) {
        tell_error(program, "read", numbers.error_number());
        return EXIT_FAILURE;
    }
    if (report.error_number() != 0) {
        tell_error(program, "write", report.error_number());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

}  // namespace console
