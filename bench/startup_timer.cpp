// Runs commands with a file as standard input and standard output thrown
// away, in rounds and in a fresh random order each round, so that the noise
// of the machine falls on all of them alike; prints each command's median
// start-to-exit time. With --peak, runs each once and prints its own peak
// resident memory in KiB instead. A run that fails fails the whole
// measurement: a program that stops early would look fast.
//
//   startup_timer ROUNDS INPUT NAME=PROGRAM[,ARGUMENT...] ...
//   startup_timer --peak INPUT NAME=PROGRAM[,ARGUMENT...] ...

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Command {
    std::string name;
    std::vector<std::string> words;
    std::vector<double> microseconds;
};

[[nodiscard]] Command parse_command(std::string_view text) {
    Command command;
    const std::size_t equals = text.find('=');
    command.name = std::string{text.substr(0, equals)};
    std::string_view rest = text.substr(equals + 1);
    for (;;) {
        const std::size_t comma = rest.find(',');
        command.words.emplace_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) {
            return command;
        }
        rest.remove_prefix(comma + 1);
    }
}

[[noreturn]] void give_up(const char* what) {
    std::perror(what);
    std::exit(2);
}

[[nodiscard]] std::vector<char*> argument_vector(std::vector<std::string>& words) {
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    std::transform(words.begin(), words.end(), std::back_inserter(argv),
                   [](std::string& word) { return word.data(); });
    argv.push_back(nullptr);
    return argv;
}

// Runs the command once and returns its wait status.
int run_once(const Command& command, const char* input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words = command.words;
    std::vector<char*> argv = argument_vector(words);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        give_up(argv[0]);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        give_up("waitpid");
    }
    return status;
}

[[nodiscard]] bool succeeded(const Command& command, int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return true;
    }
    static_cast<void>(
        std::fprintf(stderr, "%s failed (wait status %d)\n", command.name.c_str(), status));
    return false;
}
[[nodiscard]] double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int time_commands(int rounds, const char* input, std::vector<Command>& commands) {
    std::vector<std::size_t> order(commands.size());
    for (std::size_t index = 0; index < order.size(); ++index) {
        order[index] = index;
    }
    std::mt19937 random{std::random_device{}()};
    for (int round = 0; round < rounds; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        for (const std::size_t index : order) {
            const auto start = std::chrono::steady_clock::now();
            const int status = run_once(commands[index], input);
            const auto end = std::chrono::steady_clock::now();
            if (!succeeded(commands[index], status)) {
                return 1;
            }
            commands[index].microseconds.push_back(
                std::chrono::duration<double, std::micro>(end - start).count());
        }
    }
    for (const Command& command : commands) {
        static_cast<void>(
            std::printf("%s %.1f\n", command.name.c_str(), median(command.microseconds)));
    }
    return 0;
}

// ptrace takes its last argument as a pointer, whatever it carries.
[[nodiscard]] void* as_data(long value) {
    return reinterpret_cast<void*>(value);  // NOLINT(performance-no-int-to-ptr)
}

// The peak resident memory of the process, in KiB, as the kernel keeps it
// for its own address space.
[[nodiscard]] long own_peak_kib(pid_t process) {
    std::ifstream status{"/proc/" + std::to_string(process) + "/status"};
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    static_cast<void>(std::fprintf(stderr, "no VmHWM for process %d\n", process));
    std::exit(2);
}

// Runs the command once, stopped by ptrace at its exit, where its address
// space is still whole, and reads its own peak there. The peak that wait4
// reports is no use here: Linux counts into it the address space the child
// left at exec, the copy of this process's.
int measure_peak(const Command& command, const char* input, long& peak_kib) {
    std::vector<std::string> words = command.words;
    const std::vector<char*> argv = argument_vector(words);
    const pid_t child = fork();
    if (child < 0) {
        give_up("fork");
    }
    if (child == 0) {
        const int input_file = open(input, O_RDONLY);
        const int null_file = open("/dev/null", O_WRONLY);
        if (input_file < 0 || null_file < 0 || dup2(input_file, STDIN_FILENO) < 0 ||
            dup2(null_file, STDOUT_FILENO) < 0 ||
            ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            _exit(127);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // The first stop is the exec; from there on, stop once more at the exit.
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status) ||
        ptrace(PTRACE_SETOPTIONS, child, nullptr,
               as_data(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL)) != 0 ||
        ptrace(PTRACE_CONT, child, nullptr, nullptr) != 0) {
        give_up("ptrace");
    }
    for (;;) {
        if (waitpid(child, &status, 0) != child) {
            give_up("waitpid");
        }
        if (!WIFSTOPPED(status)) {
            return status;
        }
        int signal = 0;
        if ((status >> 8) == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            peak_kib = own_peak_kib(child);
        } else {
            signal = WSTOPSIG(status);  // the program's own signal: pass it on
        }
        if (ptrace(PTRACE_CONT, child, nullptr, as_data(signal)) != 0) {
            give_up("ptrace");
        }
    }
}

int measure_peaks(const char* input, const std::vector<Command>& commands) {
    for (const Command& command : commands) {
        long peak_kib = -1;
        if (!succeeded(command, measure_peak(command, input, peak_kib))) {
            return 1;
        }
        static_cast<void>(std::printf("%s %ld\n", command.name.c_str(), peak_kib));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        static_cast<void>(std::fprintf(
            stderr, "usage: %s ROUNDS|--peak INPUT NAME=PROGRAM[,ARG...]...\n", argv[0]));
        return 2;
    }
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    std::vector<Command> commands;
    for (std::size_t index = 2; index < arguments.size(); ++index) {
        commands.push_back(parse_command(arguments[index]));
    }
    if (arguments[0] == "--peak") {
        return measure_peaks(argv[2], commands);
    }
    int rounds = 0;
    const auto [end, error] =
        std::from_chars(arguments[0].data(), arguments[0].data() + arguments[0].size(), rounds);
    if (error != std::errc{} || end != arguments[0].data() + arguments[0].size() || rounds < 1) {
        static_cast<void>(std::fprintf(stderr, "ROUNDS must be a positive number\n"));
        return 2;
    }
    return time_commands(rounds, argv[2], commands);
}
