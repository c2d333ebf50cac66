#include "console/run_status.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace console {
namespace {

// The errors whose words the C libraries of the builds give differently, or
// not at all, in the GNU C library's words; nothing for any other.
[[nodiscard]] const char* own_words(int error_number) noexcept {
    switch (error_number) {
        case EIO:
            return "Input/output error";
        case ENOMEM:
            return "Cannot allocate memory";
        case EBUSY:
            return "Device or resource busy";
        case EMFILE:
            return "Too many open files";
        case ENOTTY:
            return "Inappropriate ioctl for device";
        case ESPIPE:
            return "Illegal seek";
        case EOVERFLOW:
            return "Value too large for defined data type";
        case ENOTSOCK:
            return "Socket operation on non-socket";
        case EMSGSIZE:
            return "Message too long";
        case EPROTOTYPE:
            return "Protocol wrong type for socket";
        case ECONNABORTED:
            return "Software caused connection abort";
        case ECONNRESET:
            return "Connection reset by peer";
        case ETIMEDOUT:
            return "Connection timed out";
        default:
            return nullptr;
    }
}

}  // namespace

const char* error_words(int error_number) noexcept {
    const char* const words = own_words(error_number);
    return words != nullptr ? words : std::strerror(error_number);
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
