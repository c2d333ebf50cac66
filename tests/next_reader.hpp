#pragma once

// The programs as readers of one stream in turn: the fixture of every test
// that runs each program on a kind of input, and what those tests share.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.hpp"
#include "descriptor_sources.hpp"
#include "programs.hpp"

// Writes the text into the descriptor from a child process, after the
// delay, and closes it here. The child is the system's own cat, from a file:
// under qemu-i386 a dynamically linked program hangs in a thread that it
// starts and in a child that it forks.
[[nodiscard]] pid_t feed_from_a_child(int write_end, std::string_view text,
                                      std::chrono::milliseconds delay = {});

// Feeds a stream that the programs read in turn from a process of its own,
// so that it may hold more than a pipe does.
[[nodiscard]] pid_t fed_by_a_child(int write_end, std::string_view text);

// Everything the programs left, once the writer has finished.
[[nodiscard]] std::string rest_of(DescriptorSource& stream);

// Each test runs once for each program. Each test file derives a fixture
// of its own, named after the file, and instantiates it with
// each_program() and name_of_program.
class ProgramsInTurn : public testing::TestWithParam<Program> {
  protected:
    [[nodiscard]] const Program& program() const { return GetParam(); }

    // Runs the program on the descriptor, as one of the programs in a row
    // that read it in turn, and expects a clean run.
    [[nodiscard]] std::string run_on(int input, const std::optional<Stream>& output = {}) const {
        const Outcome outcome =
            run(command(program()), "", {.input = Stream::from(input), .output = output});
        EXPECT_EQ(outcome.exit_status(), 0);
        EXPECT_EQ(outcome.error, "");
        return outcome.output;
    }
};

[[nodiscard]] inline auto each_program() {
    return testing::Values(ranksort, rankscan);
}

[[nodiscard]] std::string name_of_program(const testing::TestParamInfo<Program>& info);

// Why a descriptor limit set for the program does not limit the program
// alone, or nothing where it does. An emulator's own descriptors count
// against it, and so do the sanitizers', whose check of an object's type
// makes a pipe. The input's handling of a pipe that cannot be made is
// tested there through its system-call seam instead.
[[nodiscard]] std::string_view others_under_the_descriptor_limit();

// The program's command, after these shell steps, with no descriptors open
// but the standard ones: a test runner may leave others to its children.
[[nodiscard]] std::vector<std::string> after_shell_steps(const std::string& steps,
                                                         std::vector<std::string> words);

// The program's command, started with at most this many descriptors open.
[[nodiscard]] std::vector<std::string> with_descriptor_limit(int limit,
                                                             std::vector<std::string> words);

[[nodiscard]] std::string read_error_line(const Program& program, int error_number);

// Fills the pipe through its write end, made non-blocking for it and left
// so: how many bytes it took. errno is then the EAGAIN of the write that
// found it full.
[[nodiscard]] std::size_t fill_pipe(int write_end);

// A file in the test's folder that holds the text, made anew.
void write_file(const std::string& path, std::string_view text);
