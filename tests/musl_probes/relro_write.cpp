// A write into relocated read-only data after the start, made by a child:
// it must fault, since the start made the program's RELRO segment
// read-only. 0 where it faulted; 1, and why, where it did not.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

// Pointers, which a position-independent program relocates as it starts:
// the linker puts them with the rest of what the relocations write.
const char* const names[] = {"ranksort", "rankscan"};

}  // namespace

int main(int argument_count, char** /*arguments*/) {
    // Read at run time, the pointers stay in the program as relocated data.
    const char* const name = names[static_cast<unsigned int>(argument_count) % 2];
    const pid_t child = fork();
    if (child == 0) {
        auto* const written = const_cast<const char* volatile*>(&names[0]);  // NOLINT
        *written = name;
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        std::perror("relro_write: the child");
        return 1;
    }
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGSEGV || WTERMSIG(status) == SIGBUS)) {
        std::puts("relro_write: the write into relocated read-only data faulted");
        return 0;
    }
    std::puts("relro_write: the write into relocated read-only data went through");
    return 1;
}
