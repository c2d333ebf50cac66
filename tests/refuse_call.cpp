// Runs a program as a sandbox may run it: with one kind of system call on
// standard input refused with EPERM by a seccomp filter, and every other
// call as ever. peek-offset-query refuses getsockopt only for SO_PEEK_OFF,
// and socket-take a receive only where it takes, without MSG_PEEK.
//
//     refuse_call fstat|lseek|getsockopt|peek-offset-query|socket-take PROGRAM [ARGUMENT...]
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
    if (name == "socket-take") {
        return {
#if defined(SYS_recvfrom)
            SYS_recvfrom,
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

// What a refused call's other arguments hold, past its first being
// standard input.
struct Condition {
    std::optional<int> option;        // the third is this option
    std::optional<__u32> flag_unset;  // the fourth lacks this flag
};

// The calls refused where their first argument is standard input and the
// others meet the condition; all else allowed.
[[nodiscard]] std::vector<sock_filter> filter_refusing(const std::vector<long>& calls,
                                                       const Condition& condition) {
    std::vector<sock_filter> program{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (std::size_t index = 0; index < calls.size(); ++index) {
        // On a match, on to the checks of the arguments, past the others.
        const auto past_the_others = static_cast<unsigned char>(calls.size() - index);
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(calls[index]),
                                   past_the_others, 0));
    }
    const sock_filter allow = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    program.push_back(allow);
    // Each check jumps to the allow at the end where it fails; the jumps are
    // set once the checks are all in.
    std::vector<std::size_t> checks;
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, low_word_of_argument(0)));
    checks.push_back(program.size());
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, STDIN_FILENO, 0, 0));
    if (condition.option) {
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, low_word_of_argument(2)));
        checks.push_back(program.size());
        program.push_back(
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(*condition.option), 0, 0));
    }
    if (condition.flag_unset) {
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, low_word_of_argument(3)));
        // A set flag passes: its jump is the true one.
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, *condition.flag_unset, 0, 0));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
    program.push_back(allow);
    const std::size_t allow_at = program.size() - 1;
    for (const std::size_t check : checks) {
        program[check].jf = static_cast<unsigned char>(allow_at - check - 1);
    }
    if (condition.flag_unset) {
        const std::size_t check = allow_at - 2;
        program[check].jt = static_cast<unsigned char>(allow_at - check - 1);
    }
    return program;
}

// What the filter asks of the arguments of the calls of this name.
[[nodiscard]] Condition condition_of(std::string_view name) {
    if (name == "peek-offset-query") {
        return {.option = SO_PEEK_OFF, .flag_unset = std::nullopt};
    }
    if (name == "socket-take") {
        return {.option = std::nullopt, .flag_unset = MSG_PEEK};
    }
    return {};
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
    std::vector<sock_filter> filter = filter_refusing(calls, condition_of(argv[1]));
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
