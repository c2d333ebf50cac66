// The Report goes out whole, through a descriptor whose writes fail on cue
// and as the programs' standard output: a timeout or a file size limit
// that cuts it is a write error, and a full non-blocking output is waited
// on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "console/report_writer.hpp"
#include "console/value.hpp"
#include "descriptor_sources.hpp"
#include "descriptor_text.hpp"
#include "faulty_calls.hpp"
#include "next_reader.hpp"
#include "posix/descriptor_output.hpp"
#include "programs.hpp"
#include "test_streams.hpp"
#include "test_texts.hpp"

namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;

constexpr std::string_view report = "2147483647\n-2147483648\n0\n";

struct Written {
    std::string bytes;
    int error_number = 0;
};

// Where the Report goes: a non-blocking pipe, or a socket with a send time
// limit, whose EAGAIN is the limit's end.
enum class SendLimit : bool { none, set };

// The Report written through the faults, and what the reader got.
struct Lines {
    console::Value first = 2147483647;
    console::Value second = -2147483647 - 1;
    console::Value third = 0;
};

[[nodiscard]] Written write_report(std::vector<Fault> faults, SendLimit limit = SendLimit::none,
                                   Lines lines = {}) {
    ConnectedEnds pipe{limit == SendLimit::none ? connected_ends(Holder::pipe)
                                                : socket_pair(SOCK_STREAM)};
    if (limit == SendLimit::none) {
        EXPECT_EQ(::fcntl(pipe.write_end(), F_SETFL, O_NONBLOCK), 0);
    } else {
        const timeval time_limit{1, 0};
        EXPECT_EQ(
            ::setsockopt(pipe.write_end(), SOL_SOCKET, SO_SNDTIMEO, &time_limit, sizeof time_limit),
            0);
    }
    start_output_faults(pipe.write_end(), std::move(faults));
    Written written;
    {
        console::DescriptorOutput output{pipe.hand_on_writer(), faulty_calls()};
        console::ReportWriter writer{output};
        writer.write_lines(lines.first, lines.second, lines.third);
        writer.close();
        written.error_number = writer.error_number();
    }
    written.bytes = read_to_end(pipe.read_end());
    return written;
}

// The longest Report too, three lowest Values in 36 bytes.
TEST(Output, TheReportGoesInOneWrite) {
    constexpr console::Value lowest = console::lowest_value;
    constexpr std::string_view longest = "-2147483648\n-2147483648\n-2147483648\n";
    struct Row {
        Lines lines;
        std::string_view bytes;
    };
    for (const Row& row : {Row{{}, report}, Row{{lowest, lowest, lowest}, longest}}) {
        SCOPED_TRACE(row.bytes);
        const Written written = write_report({}, SendLimit::none, row.lines);
        EXPECT_EQ(written.bytes, row.bytes);
        EXPECT_EQ(written.error_number, 0);
        EXPECT_EQ(writes_made(), 1);
    }
}

TEST(Output, ShortWritesInterruptionsAndWaitsChangeNothing) {
    for (const Fault fault : {Fault::short_call, Fault::interrupted, Fault::would_block}) {
        for (const std::size_t period : {1U, 2U, 3U}) {
            SCOPED_TRACE(testing::Message()
                         << "fault " << static_cast<int>(fault) << " every " << period << " calls");
            std::vector<Fault> faults(40, Fault::none);
            for (std::size_t call = 0; call < faults.size(); call += period) {
                faults[call] = fault;
            }
            const Written written = write_report(faults);
            EXPECT_EQ(written.bytes, report);
            EXPECT_EQ(written.error_number, 0);
            EXPECT_TRUE(waited_as_a_blocking_call_would(fault, POLLOUT));
        }
    }
}

// What was written before the failure stays written; nothing after it is.
TEST(Output, FailureIsKept) {
    struct Row {
        const char* name;
        std::vector<Fault> faults;
        SendLimit limit;
        std::string_view bytes;
        int error_number;
    };
    const Row rows[] = {
        {"at the first write", {Fault::failure}, SendLimit::none, "", EIO},
        {"after a short write", {Fault::short_call, Fault::failure}, SendLimit::none, "214", EIO},
        {"at the close", {Fault::none, Fault::failure}, SendLimit::none, report, EIO},
        {"a send timeout", {Fault::would_block}, SendLimit::set, "", EAGAIN},
        // The first failure is what went wrong; a later one is only its echo.
        {"a send timeout, then at the close",
         {Fault::would_block, Fault::failure},
         SendLimit::set,
         "",
         EAGAIN},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Written written = write_report(row.faults, row.limit);
        EXPECT_EQ(written.bytes, row.bytes);
        EXPECT_EQ(written.error_number, row.error_number);
        EXPECT_EQ(polls_made(), 0);
    }
}

// Texts that the Report never makes, as a library promise: what no longer
// fits is handed over first, and a text longer than what is held back goes
// through in pieces, in order.
TEST(Output, LongTextsGoInOrder) {
    ConnectedEnds pipe{Holder::pipe};
    start_output_faults(pipe.write_end(), {});
    const std::string held(30, 'a');
    const std::string longer(console::Output::held_size + 36, 'b');
    {
        console::DescriptorOutput output{pipe.hand_on_writer(), faulty_calls()};
        for (const std::string& text : {held, held, held, longer}) {
            output.write(text);
        }
        output.close();
        EXPECT_EQ(output.error_number(), 0);
    }
    EXPECT_EQ(read_to_end(pipe.read_end()), held + held + held + longer);
}
class OutputInTurn : public ProgramsInTurn {};
INSTANTIATE_TEST_SUITE_P(Programs, OutputInTurn, each_program(), name_of_program);

// A send timeout on a full socket ends the write as a plain write ends,
// with a write error, not with a wait for ever.
TEST_P(OutputInTurn, SendTimeoutIsAWriteError) {
    const ConnectedEnds ends{socket_pair(SOCK_STREAM)};
    ASSERT_EQ(::fcntl(ends.write_end(), F_SETFL, O_NONBLOCK), 0);
    const std::string filler(4096, '.');
    while (::write(ends.write_end(), filler.data(), filler.size()) > 0) {
    }
    ASSERT_EQ(errno, EAGAIN);
    ASSERT_EQ(::fcntl(ends.write_end(), F_SETFL, 0), 0);
    const timeval timeout{0, 300000};
    ASSERT_EQ(::setsockopt(ends.write_end(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout), 0);
    const Outcome outcome =
        run(command(program()), "1 2 3 4 5 6 7 8 9 10", {.output = Stream::from(ends.write_end())});
    EXPECT_EQ(outcome.error, error_line(program(), "write", EAGAIN));
    EXPECT_EQ(outcome.exit_status(), 1);
}

// A file-size limit that the Report crosses: the write that it cuts short
// is made again for the rest, which the limit refuses, and that is told.
TEST_P(OutputInTurn, FileSizeLimitThatCutsTheReportIsAWriteError) {
    const std::string path = "ranks-limited-" + std::string{program().name};
    const std::string filled(511, '.');  // one byte short of the limit of 512
    write_file(path, filled);
    const Outcome outcome =
        run(after_shell_steps("trap '' XFSZ && ulimit -f 1", command(program())),
            "1 2 3 4 5 6 7 8 9 10", {.output = Stream::opened(path, O_WRONLY | O_APPEND)});
    EXPECT_EQ(outcome.error, error_line(program(), "write", EFBIG));
    EXPECT_EQ(outcome.exit_status(), 1);
    if (const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); file >= 0) {
        EXPECT_EQ(read_to_end(file), filled + "1");
        static_cast<void>(::close(file));
    }
    static_cast<void>(::unlink(path.c_str()));
}

TEST_P(OutputInTurn, NonBlockingOutputFullUntilLateIsWaitedFor) {
    ConnectedEnds output{Holder::pipe};
    const std::size_t filled = fill_pipe(output.write_end());
    ASSERT_EQ(errno, EAGAIN);

    ConnectedEnds input{Holder::pipe};
    ConnectedEnds error{Holder::pipe};
    write_all(input.write_end(), "5 -2 17 8 8 0 3 99 -40 1\n");
    input.close_write_end();
    const pid_t child = spawn({command(program()), Stream::from(input.read_end()),
                               Stream::from(output.write_end()), Stream::from(error.write_end())});
    output.close_write_end();
    error.close_write_end();
    std::this_thread::sleep_for(300ms);

    const std::string written = read_to_end(output.read_end());
    const int status = wait_for(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_to_end(error.read_end()), "");
    ASSERT_GE(written.size(), filled);
    EXPECT_EQ(written.substr(filled), "99\n17\n8\n");
}

}  // namespace
