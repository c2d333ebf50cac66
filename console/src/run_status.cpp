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

int finish_run(const char* program, const ValueReader& input, ReportWriter& output) noexcept {
    // The input stays open: no failure to store anything can hide in its close.
    output.close();
    // A read error comes first in time, and one line tells the whole story.
    if (input.error_number() != 0) {
        tell_error(program, "read", input.error_number());
        return EXIT_FAILURE;
    }
    if (output.error_number() != 0) {
        tell_error(program, "write", output.error_number());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

}  // namespace console
