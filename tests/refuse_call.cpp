// Runs a program as a sandbox may run it: with one kind of system call on
// standard input refused with EPERM by a seccomp filter, and every other
// call as ever. peek-offset-query refuses getsockopt only for SO_PEEK_OFF.
//
//     refuse_call fstat|lseek|getsockopt|peek-offset-query PROGRAM [ARGUMENT...]
//
// The filter holds this build's own numbers of the calls: it runs only
// natively, never under an emulator, on which it would act instead.

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// Every call that does what the name says: a C library may reach fstat
// through any of three.
[[nodiscard]] std::vector<long> calls_named(std::string_view name) {
    if (name == "fstat") {
        return {
#if defined(SYS_fstat)
            SYS_fstat,
#endif
#if defined(SYS_fstat64)
                SYS_fstat64,
#endif
#if defined(SYS_newfstatat)
                SYS_newfstatat,
#endif
#if defined(SYS_fstatat64)
                SYS_fstatat64,
#endif
#if defined(SYS_statx)
                SYS_statx,
#endif
        };
    }
    if (name == "lseek") {
        return {
#if defined(SYS_lseek)
            SYS_lseek,
#endif
#if defined(SYS__llseek)
                SYS__llseek,
#endif
        };
    }
    if (name == "getsockopt" || name == "peek-offset-query") {
        return {
#if defined(SYS_getsockopt)
            SYS_getsockopt,
#endif
        };
    }
    return {};
}

// The offset of the low word of the call's argument of this index.
[[nodiscard]] constexpr std::size_t low_word_of_argument(std::size_t index) {
    return offsetof(seccomp_data, args) + index * sizeof(__u64) +
           (std::endian::native == std::endian::little ? 0 : 4);
}

// The calls refused where their first argument is standard input and, for
// an option, where their third is that option; all else allowed.
[[nodiscard]] std::vector<sock_filter> filter_refusing(const std::vector<long>& calls,
                                                       std::optional<int> option) {
    std::vector<sock_filter> program{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (std::size_t index = 0; index < calls.size(); ++index) {
        // On a match, on to the check of the argument, past the others.
        const auto past_the_others = static_cast<unsigned char>(calls.size() - index);
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(calls[index]),
                                   past_the_others, 0));
    }
    const sock_filter allow = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    program.push_back(allow);
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, low_word_of_argument(0)));
    if (option) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, STDIN_FILENO, 0, 3));
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, low_word_of_argument(2)));
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(*option), 0, 1));
    } else {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, STDIN_FILENO, 0, 1));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
    program.push_back(allow);
    return program;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        static_cast<void>(std::fputs("usage: refuse_call CALL PROGRAM [ARGUMENT...]\n", stderr));
        return EXIT_FAILURE;
    }
    const std::vector<long> calls = calls_named(argv[1]);
    if (calls.empty()) {
        static_cast<void>(std::fprintf(stderr, "refuse_call: no call named %s here\n", argv[1]));
        return EXIT_FAILURE;
    }
    const std::optional<int> option = std::string_view{argv[1]} == "peek-offset-query"
                                          ? std::optional<int>{SO_PEEK_OFF}
                                          : std::nullopt;
    std::vector<sock_filter> filter = filter_refusing(calls, option);
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        std::perror("refuse_call: cannot set a seccomp filter");
        return EXIT_FAILURE;
    }
    ::execv(argv[2], argv + 2);
    std::perror("refuse_call: cannot start the program");
    return EXIT_FAILURE;
}
