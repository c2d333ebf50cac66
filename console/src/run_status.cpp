#include "console/run_status.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace console {
namespace {

struct ErrorWords {
    int error_number;
    const char* words;
};

// The errors whose words the C libraries of the builds give differently, or
// not at all, in the GNU C library's words.
constexpr ErrorWords own_words[] = {
    {EIO, "Input/output error"},
    {ENOMEM, "Cannot allocate memory"},
    {EBUSY, "Device or resource busy"},
    {EMFILE, "Too many open files"},
    {ENOTTY, "Inappropriate ioctl for device"},
    {ESPIPE, "Illegal seek"},
    {EOVERFLOW, "Value too large for defined data type"},
    {ENOTSOCK, "Socket operation on non-socket"},
    {EMSGSIZE, "Message too long"},
    {EPROTOTYPE, "Protocol wrong type for socket"},
    {ECONNABORTED, "Software caused connection abort"},
    {ECONNRESET, "Connection reset by peer"},
    {ETIMEDOUT, "Connection timed out"},
};

}  // namespace

const char* error_words(int error_number) noexcept {
    for (const ErrorWords& own : own_words) {
        if (own.error_number == error_number) {
            return own.words;
        }
    }
    return std::strerror(error_number);
}

void write_error_line(std::FILE* stream, const char* program, FailedStream failed,
                      int error_number) noexcept {
    const char* what = failed == FailedStream::input ? "read" : "write";
    static_cast<void>(
        std::fprintf(stream, "%s: %s error: %s\n", program, what, error_words(error_number)));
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
