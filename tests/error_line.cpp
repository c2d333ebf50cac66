// Writes the error line that a program would write for a failed stream and
// an errno, made by the programs' own code and built as they are: a second
// C library words some errors differently.
//
//   error_line PROGRAM read|write NUMBER

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/run_status.hpp"

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[2], "read") != 0 && std::strcmp(argv[2], "write") != 0)) {
        static_cast<void>(std::fputs("usage: error_line PROGRAM read|write NUMBER\n", stderr));
        return EXIT_FAILURE;
    }
    const auto failed = std::strcmp(argv[2], "read") == 0 ? console::FailedStream::input
                                                          : console::FailedStream::output;
    const long error_number = std::strtol(argv[3], nullptr, 10);
    console::write_error_line(stdout, argv[1], failed, static_cast<int>(error_number));
    return std::fflush(stdout) != 0 ? EXIT_FAILURE : EXIT_SUCCESS;
}
