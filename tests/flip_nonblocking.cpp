// Sets and clears O_NONBLOCK on the open file of its standard input, or of
// its standard output, every MICROSECONDS, as a process that shares the
// file with the programs may, as Node.js and some shells do; it stops after
// SECONDS, or when it is killed, and leaves the flag cleared.
//
//     flip_nonblocking input|output MICROSECONDS SECONDS

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace {

// A whole number of the command line, or -1 where it is none.
[[nodiscard]] long number_of(const char* text) {
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && number >= 0 ? number : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const long microseconds = argc == 4 ? number_of(argv[2]) : -1;
    const long seconds = argc == 4 ? number_of(argv[3]) : -1;
    if (microseconds < 0 || seconds < 0) {
        static_cast<void>(
            std::fputs("usage: flip_nonblocking input|output MICROSECONDS SECONDS\n", stderr));
        return EXIT_FAILURE;
    }
    const int descriptor = std::string_view{argv[1]} == "output" ? STDOUT_FILENO : STDIN_FILENO;
    const std::chrono::microseconds period{microseconds};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds{seconds};
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0) {
        std::perror("flip_nonblocking: fcntl");
        return EXIT_FAILURE;
    }
    for (bool set = true; std::chrono::steady_clock::now() < end; set = !set) {
        static_cast<void>(
            ::fcntl(descriptor, F_SETFL, set ? flags | O_NONBLOCK : flags & ~O_NONBLOCK));
        std::this_thread::sleep_for(period);
    }
    static_cast<void>(::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK));
    return EXIT_SUCCESS;
}
