// Runs commands with a file as standard input and standard output thrown
// away, in rounds and in a fresh random order each round, so that the noise
// of the machine falls on all of them alike; prints each command's median
// start-to-exit time. With --peak, runs each once and prints its peak
// resident memory instead.
//
//   startup_timer ROUNDS INPUT NAME=PROGRAM[,ARGUMENT...] ...
//   startup_timer --peak INPUT NAME=PROGRAM[,ARGUMENT...] ...

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Runs the command once and returns its wait status, filling in its usage.
int run_once(const Command& command, const char* input, rusage& usage) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words = command.words;
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    std::transform(words.begin(), words.end(), std::back_inserter(argv),
                   [](std::string& word) { return word.data(); });
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(2);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (wait4(child, &status, 0, &usage) != child) {
        std::perror("wait4");
        std::exit(2);
    }
    return status;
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
            rusage usage{};
            const auto start = std::chrono::steady_clock::now();
            static_cast<void>(run_once(commands[index], input, usage));
            const auto end = std::chrono::steady_clock::now();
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

int measure_peaks(const char* input, const std::vector<Command>& commands) {
    for (const Command& command : commands) {
        rusage usage{};
        const int status = run_once(command, input, usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            static_cast<void>(std::fprintf(stderr, "%s failed\n", command.name.c_str()));
            return 1;
        }
        static_cast<void>(std::printf("%s %ld\n", command.name.c_str(), usage.ru_maxrss));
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
