// The words of the error lines, built as the programs are, on every C
// library that they are built with: the words that the README and the
// manual page quote are the programs' own, and every error that the
// programs tell of their input and output comes out in words, never as
// the C library's text for an error that it does not know. Prints each
// error that fails, and exits with 1 where any does.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/run_status.hpp"

namespace {

struct Quoted {
    int error_number;
    const char* words;
};

// As the README, the manual page and PLATFORMS.md quote them.
constexpr Quoted quoted[] = {
    {EMFILE, "Too many open files"}, {EBUSY, "Device or resource busy"},
    {ESPIPE, "Illegal seek"},        {ENOSPC, "No space left on device"},
    {EPIPE, "Broken pipe"},
};

// What the input and output tell: the errors that they make themselves,
// those that the placement and the calls give on either system, and those
// that the tests make the system give.
constexpr int told[] = {
    EPERM,     EIO,      EBADF,    EAGAIN,     ENOMEM,       EACCES,     EBUSY,     EISDIR,
    EINVAL,    ENFILE,   EMFILE,   ENOTTY,     ENOSPC,       ESPIPE,     EPIPE,     ENOSYS,
    EOVERFLOW, ENOTSOCK, EMSGSIZE, EPROTOTYPE, ECONNABORTED, ECONNRESET, ETIMEDOUT,
};

// How the C libraries word an error that they do not know: the GNU C
// library and msvcrt, "Unknown error" and maybe its number; musl, this.
[[nodiscard]] bool is_unknown(const char* words) {
    return std::strncmp(words, "Unknown error", std::strlen("Unknown error")) == 0 ||
           std::strcmp(words, "No error information") == 0;
}

}  // namespace

int main() {
    int failures = 0;
    int checked = 0;
    for (const Quoted& each : quoted) {
        ++checked;
        const char* const words = console::error_words(each.error_number);
        if (std::strcmp(words, each.words) != 0) {
            std::printf("errno %d: \"%s\", where the documents quote \"%s\"\n", each.error_number,
                        words, each.words);
            ++failures;
        }
    }
    for (const int error_number : told) {
        ++checked;
        const char* const words = console::error_words(error_number);
        if (is_unknown(words)) {
            std::printf("errno %d: \"%s\"\n", error_number, words);
            ++failures;
        }
    }
    std::printf("error_words_check: %d of %d errors fail\n", failures, checked);
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
