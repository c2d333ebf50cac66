// Both programs as processes: exact bytes out for every input, the exit
// status, standard error, and how they meet failing or odd standard streams.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "built_programs.hpp"
#include "child_process.hpp"
#include "report_cases.hpp"
#include "test_streams.hpp"

namespace {

using namespace std::chrono_literals;

struct Program {
    const char* name;
    std::string_view path;
    std::string_view ReportCase::*report;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    std::string_view report_of_nothing;  // when no read stores a Value
};

constexpr Program ranksort{"ranksort", built::ranksort_path, &ReportCase::ranksort,
                           "-2147483648\n-2147483648\n-2147483648\n"};
constexpr Program rankscan{"rankscan", built::rankscan_path, &ReportCase::rankscan, "0\n0\n0\n"};

void PrintTo(const Program& program, std::ostream* out) {
    *out << program.name;
}

// The command that starts the program with these arguments: the program
// itself, or the emulator with the program.
[[nodiscard]] std::vector<std::string> command(const Program& program,
                                               const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> words{built::launcher.begin(), built::launcher.end()};
    words.emplace_back(program.path);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

void expect_clean_run(const Outcome& outcome) {
    EXPECT_EQ(outcome.exit_status(), 0);
    EXPECT_EQ(outcome.error, "");
}

class ReportTable : public testing::TestWithParam<ReportCase> {};

TEST_P(ReportTable, BothProgramsWriteTheirExactReport) {
    const ReportCase& report_case = GetParam();
    for (const Program& program : {ranksort, rankscan}) {
        SCOPED_TRACE(program.name);
        const Outcome outcome = run(command(program), report_case.input);
        EXPECT_EQ(outcome.output, report_case.*program.report);
        expect_clean_run(outcome);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, ReportTable, testing::ValuesIn(report_cases),
                         [](const testing::TestParamInfo<ReportCase>& info) {
                             return std::string{info.param.name};
                         });

class EachProgram : public testing::TestWithParam<Program> {
  protected:
    [[nodiscard]] const Program& program() const { return GetParam(); }
    [[nodiscard]] std::string error_line(const char* what, int error_number) const {
        return std::string{program().name} + ": " + what +
               " error: " + std::strerror(error_number) + "\n";
    }
};

INSTANTIATE_TEST_SUITE_P(Programs, EachProgram, testing::Values(ranksort, rankscan),
                         [](const testing::TestParamInfo<Program>& info) {
                             return std::string{info.param.name};
                         });

TEST_P(EachProgram, IgnoresItsArguments) {
    constexpr std::string_view input = "5 -2 17 8 8 0 3 99 -40 1";
    const Outcome plain = run(command(program()), input);
    const Outcome with_arguments =
        run(command(program(), {"--help", "-n", "1", "--version", "x"}), input);
    EXPECT_EQ(with_arguments.output, plain.output);
    EXPECT_EQ(with_arguments.output, "99\n17\n8\n");
    expect_clean_run(with_arguments);
}

// The stream library leaves a seekable standard input where the reads
// stopped, so the next reader of the same file goes on from there, starting
// with the character the tenth read looked at and put back.
TEST_P(EachProgram, LeavesTheRestOfTheInputUnread) {
    for (const std::string_view rest : {" 11 12", ",11 12", ""}) {
        const std::string text = "1 2 3 4 5 6 7 8 9 10" + std::string{rest};
        MemoryStream file{text};
        const Outcome outcome =
            run(command(program()), "", {.input = Stream::from(fileno(file.get()))});
        expect_clean_run(outcome);
        EXPECT_EQ(outcome.output, "10\n9\n8\n");

        std::string unread;
        char buffer[64];
        ssize_t count = 0;
        while ((count = ::read(fileno(file.get()), buffer, sizeof buffer)) > 0) {
            unread.append(buffer, static_cast<std::size_t>(count));
        }
        EXPECT_EQ(unread, rest) << "after \"" << text << '"';
    }
}

TEST_P(EachProgram, ClosedOutputIsAWriteError) {
    const Outcome outcome = run(command(program()), "1 2 3", {.output = Stream::closed_stream()});
    EXPECT_EQ(outcome.exit_status(), 1);
    EXPECT_EQ(outcome.error, error_line("write", EBADF));
}

TEST_P(EachProgram, FullDeviceIsAWriteError) {
    const Outcome outcome =
        run(command(program()), "1 2 3", {.output = Stream::opened("/dev/full", O_WRONLY)});
    EXPECT_EQ(outcome.exit_status(), 1);
    EXPECT_EQ(outcome.error, error_line("write", ENOSPC));
}

TEST_P(EachProgram, DirectoryAsInputIsAReadErrorAndTheReportIsStillWritten) {
    const Outcome outcome =
        run(command(program()), "", {.input = Stream::opened("/", O_RDONLY | O_DIRECTORY)});
    EXPECT_EQ(outcome.exit_status(), 1);
    EXPECT_EQ(outcome.error, error_line("read", EISDIR));
    EXPECT_EQ(outcome.output, program().report_of_nothing);
}

// The read error came first, and one line tells the whole story.
TEST_P(EachProgram, ReadErrorIsToldAloneWhenTheWritesFailToo) {
    const Outcome outcome = run(command(program()), "",
                                {.input = Stream::opened("/", O_RDONLY | O_DIRECTORY),
                                 .output = Stream::opened("/dev/full", O_WRONLY)});
    EXPECT_EQ(outcome.exit_status(), 1);
    EXPECT_EQ(outcome.error, error_line("read", EISDIR));
}

TEST_P(EachProgram, ClosedInputIsAReadError) {
    const Outcome outcome = run(command(program()), "", {.input = Stream::closed_stream()});
    EXPECT_EQ(outcome.exit_status(), 1);
    EXPECT_EQ(outcome.error, error_line("read", EBADF));
}

TEST_P(EachProgram, PipeWithNoReaderEndsItBySigpipe) {
    Pipe output;
    output.close_read_end();
    const Outcome outcome =
        run(command(program()), "1 2 3", {.output = Stream::from(output.write_end())});
    EXPECT_EQ(outcome.signal(), SIGPIPE);
    EXPECT_EQ(outcome.error, "");
}

TEST_P(EachProgram, PipeWithNoReaderAndSigpipeIgnoredIsAWriteError) {
    Pipe output;
    output.close_read_end();
    const Outcome outcome =
        run(command(program()), "1 2 3",
            {.output = Stream::from(output.write_end()), .sigpipe_ignored = true});
    EXPECT_EQ(outcome.exit_status(), 1);
    EXPECT_EQ(outcome.error, error_line("write", EPIPE));
}

// A terminal that has hung up fails every write. The output is
// line-buffered there, so each failed line is dropped as it fails and the
// flush at the end has nothing left to fail on: only the result of each
// write shows the error.
TEST_P(EachProgram, HungUpTerminalIsAWriteError) {
    PseudoTerminal terminal;
    terminal.close_terminal_end();
    const Outcome outcome = run(command(program()), "1 2 3 4 5 6 7 8 9 10",
                                {.output = Stream::from(terminal.program_end())});
    EXPECT_EQ(outcome.exit_status(), 1);
    EXPECT_EQ(outcome.error, error_line("write", EIO));
}

// At a terminal the output is line-buffered, so anything the program wrote
// early would show at once: nine numbers must bring nothing.
TEST_P(EachProgram, WritesNothingBeforeTheTenthNumber) {
    PseudoTerminal terminal;
    termios settings{};
    ASSERT_EQ(::tcgetattr(terminal.program_end(), &settings), 0);
    ::cfmakeraw(&settings);
    ASSERT_EQ(::tcsetattr(terminal.program_end(), TCSANOW, &settings), 0);

    Pipe input;
    Pipe error;
    const pid_t child =
        spawn({command(program()), Stream::from(input.read_end()),
               Stream::from(terminal.program_end()), Stream::from(error.write_end())});
    input.close_read_end();
    error.close_write_end();
    terminal.close_program_end();

    constexpr std::string_view nine = "5 -2 17 8 8 0 3 99 -40\n";
    ASSERT_EQ(::write(input.write_end(), nine.data(), nine.size()),
              static_cast<ssize_t>(nine.size()));
    EXPECT_EQ(read_for(terminal.terminal_end(), 300ms), "") << "written before the tenth number";

    constexpr std::string_view tenth = "1\n";
    ASSERT_EQ(::write(input.write_end(), tenth.data(), tenth.size()),
              static_cast<ssize_t>(tenth.size()));
    std::string report;
    while (report.size() < std::string_view{"99\n17\n8\n"}.size()) {
        const std::string more = read_for(terminal.terminal_end(), 5000ms);
        if (more.empty()) {
            break;
        }
        report += more;
    }
    EXPECT_EQ(report, "99\n17\n8\n");
    input.close_write_end();
    const int status = wait_for(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_for(error.read_end(), 100ms), "");
}

}  // namespace
