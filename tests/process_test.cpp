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
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.hpp"
#include "programs.hpp"
#include "report_cases.hpp"
#include "test_file_system.hpp"
#include "test_streams.hpp"

namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;

void expect_clean_run(const Outcome& outcome) {
    EXPECT_EQ(outcome.exit_status(), 0);
    EXPECT_EQ(outcome.error, "");
}

class ProcessReportTable : public testing::TestWithParam<ReportCase> {};

TEST_P(ProcessReportTable, BothProgramsWriteTheirExactReport) {
    const ReportCase& report_case = GetParam();
    for (const Program& program : {ranksort, rankscan}) {
        SCOPED_TRACE(program.name);
        const Outcome outcome = run(command(program), report_case.input);
        EXPECT_EQ(outcome.output, report_case.*program.report);
        expect_clean_run(outcome);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, ProcessReportTable, testing::ValuesIn(report_cases),
                         [](const testing::TestParamInfo<ReportCase>& info) {
                             return std::string{info.param.name};
                         });

class Process : public testing::TestWithParam<Program> {
  protected:
    [[nodiscard]] const Program& program() const { return GetParam(); }
    [[nodiscard]] std::string error_line(const char* what, int error_number) const {
        return ::error_line(program(), what, error_number);
    }
};

INSTANTIATE_TEST_SUITE_P(Programs, Process, testing::Values(ranksort, rankscan),
                         [](const testing::TestParamInfo<Program>& info) {
                             return std::string{info.param.name};
                         });

TEST_P(Process, IgnoresItsArguments) {
    constexpr std::string_view input = "5 -2 17 8 8 0 3 99 -40 1";
    const Outcome plain = run(command(program()), input);
    const Outcome with_arguments =
        run(command(program(), {"--help", "-n", "1", "--version", "x"}), input);
    EXPECT_EQ(with_arguments.output, plain.output);
    EXPECT_EQ(with_arguments.output, "99\n17\n8\n");
    expect_clean_run(with_arguments);
}

// A standard stream that fails: the report is still attempted in full, and
// one line tells the first failure; a read error comes first in time.
struct StreamFault {
    const char* name;
    std::optional<Stream> input;   // empty: a pipe with ten numbers
    std::optional<Stream> output;  // empty: a pipe, which gets the Report of nothing read
    const char* what;
    int error_number;
};

[[nodiscard]] std::vector<StreamFault> stream_faults() {
    const Stream directory = Stream::opened("/", O_RDONLY | O_DIRECTORY);
    const Stream full = Stream::opened("/dev/full", O_WRONLY);
    return {
        {"closed output", {}, Stream::closed_stream(), "write", EBADF},
        {"full device", {}, full, "write", ENOSPC},
        {"directory as input", directory, {}, "read", EISDIR},
        {"directory as input, full device", directory, full, "read", EISDIR},
        {"closed input", Stream::closed_stream(), {}, "read", EBADF},
    };
}

TEST_P(Process, FailingStreamIsToldInOneLine) {
    constexpr std::string_view ten = "1 2 3 4 5 6 7 8 9 10";
    for (const StreamFault& fault : stream_faults()) {
        SCOPED_TRACE(fault.name);
        const Outcome outcome =
            run(command(program()), ten, {.input = fault.input, .output = fault.output});
        EXPECT_EQ(outcome.exit_status(), 1);
        EXPECT_EQ(outcome.error, error_line(fault.what, fault.error_number));
        if (!fault.output) {
            EXPECT_EQ(outcome.output, program().report_of_nothing);
        }
    }
}

// The one place that holds the error line's words, as the manual page gives
// them, against what the programs write; every other test takes the line
// from the programs' own code.
TEST_P(Process, ErrorLineIsTheDocumentedOne) {
    const std::string name = program().name;
    const Outcome failed_read =
        run(command(program()), "", {.input = Stream::opened("/", O_RDONLY | O_DIRECTORY)});
    EXPECT_EQ(failed_read.error, name + ": read error: " + std::strerror(EISDIR) + "\n");
    const Outcome failed_write =
        run(command(program()), "1 2 3", {.output = Stream::opened("/dev/full", O_WRONLY)});
    EXPECT_EQ(failed_write.error, name + ": write error: " + std::strerror(ENOSPC) + "\n");
}

// Network and FUSE file systems may report a failed store only at the close,
// which the program must make itself to see it.
TEST_P(Process, FailureThatOnlyTheCloseReportsIsAWriteError) {
    const TestFileSystem mount{FileSystemKind::failing_flush};
    if (!mount.available()) {
        if (TestFileSystem::required()) {
            FAIL() << "RANKS_REQUIRE_FUSE is set, and " << mount.why();
        }
        GTEST_SKIP() << "no FUSE here: " << mount.why();
    }
    const std::string path = mount.folder() + "/report";
    for (const bool input_fails : {false, true}) {
        SCOPED_TRACE(input_fails ? "the input fails too" : "the input is good");
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0) << std::strerror(errno);
        RunOptions options{.output = Stream::from(file)};
        if (input_fails) {
            options.input = Stream::opened("/", O_RDONLY | O_DIRECTORY);
        }
        const Outcome outcome = run(command(program()), "5 -2 17 8 8 0 3 99 -40 1", options);
        static_cast<void>(::close(file));  // fails too, as every close there does
        EXPECT_EQ(outcome.exit_status(), 1);
        EXPECT_EQ(outcome.error,
                  input_fails ? error_line("read", EISDIR) : error_line("write", EIO));
    }
}

TEST_P(Process, PipeWithNoReaderEndsItBySigpipe) {
    ConnectedEnds output{Holder::pipe};
    output.close_read_end();
    const Outcome outcome =
        run(command(program()), "1 2 3", {.output = Stream::from(output.write_end())});
    EXPECT_EQ(outcome.signal(), SIGPIPE);
    EXPECT_EQ(outcome.error, "");
}

TEST_P(Process, PipeWithNoReaderAndSigpipeIgnoredIsAWriteError) {
    ConnectedEnds output{Holder::pipe};
    output.close_read_end();
    const Outcome outcome =
        run(command(program()), "1 2 3",
            {.output = Stream::from(output.write_end()), .sigpipe_ignored = true});
    EXPECT_EQ(outcome.exit_status(), 1);
    EXPECT_EQ(outcome.error, error_line("write", EPIPE));
}

// A terminal that has hung up fails every write: the Report's write, not
// the close, shows the error.
TEST_P(Process, HungUpTerminalIsAWriteError) {
    if (const std::string why = why_no_pseudo_terminal(); !why.empty()) {
        GTEST_SKIP() << "no pseudo-terminal here: " << why;
    }
    PseudoTerminal terminal;
    terminal.close_terminal_end();
    const Outcome outcome = run(command(program()), "1 2 3 4 5 6 7 8 9 10",
                                {.output = Stream::from(terminal.program_end())});
    EXPECT_EQ(outcome.exit_status(), 1);
    EXPECT_EQ(outcome.error, error_line("write", EIO));
}

// At a terminal, anything the program wrote early would be there to read
// at once. The tenth number changes the Report, and the whole output is
// read until the program ends: a program that wrote after nine numbers
// shows it, however late its output came.
TEST_P(Process, WritesNothingBeforeTheTenthNumber) {
    if (const std::string why = why_no_pseudo_terminal(); !why.empty()) {
        GTEST_SKIP() << "no pseudo-terminal here: " << why;
    }
    PseudoTerminal terminal;
    termios settings{};
    ASSERT_EQ(::tcgetattr(terminal.program_end(), &settings), 0);
    ::cfmakeraw(&settings);
    ASSERT_EQ(::tcsetattr(terminal.program_end(), TCSANOW, &settings), 0);

    ConnectedEnds input{Holder::pipe};
    ConnectedEnds error{Holder::pipe};
    const pid_t child =
        spawn({command(program()), Stream::from(input.read_end()),
               Stream::from(terminal.program_end()), Stream::from(error.write_end())});
    input.close_read_end();
    error.close_write_end();
    terminal.close_program_end();

    for (const std::string_view numbers : {"5 -2 17 8 8 0 3 99 -40\n"sv, "100\n"sv}) {
        ASSERT_EQ(::write(input.write_end(), numbers.data(), numbers.size()),
                  static_cast<ssize_t>(numbers.size()));
    }
    // The terminal end reads nothing more once the program has ended.
    const std::string output = read_for(terminal.terminal_end(), 60000ms);
    input.close_write_end();
    const int status = wait_for(child);
    EXPECT_EQ(output, "100\n99\n17\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_for(error.read_end(), 100ms), "");
}

}  // namespace
