// Writes the C library's text for an errno, as a program built alike words
// it in an error line: the process tests ask it, since a second C library
// words some errors differently.
//
//   error_text NUMBER

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        static_cast<void>(std::fputs("usage: error_text NUMBER\n", stderr));
        return EXIT_FAILURE;
    }
    const long error_number = std::strtol(argv[1], nullptr, 10);
    return std::fputs(std::strerror(static_cast<int>(error_number)), stdout) < 0 ? EXIT_FAILURE
                                                                                 : EXIT_SUCCESS;
}
