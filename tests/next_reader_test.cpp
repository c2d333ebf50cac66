// What the programs leave for the next reader of their standard input: the
// input stands right after the last character that a read took, on a pipe,
// a FIFO and a stream socket alike, however the input is given.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "descriptor_sources.hpp"
#include "descriptor_text.hpp"
#include "next_reader.hpp"
#include "programs.hpp"
#include "test_sockets.hpp"
#include "test_streams.hpp"
#include "test_texts.hpp"

namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;

struct Turns {
    const char* name;
    std::string text;
    std::array<std::string_view, 3> reports;  // empty: the Report of nothing read
    std::string rest;                         // what the third program leaves
};

[[nodiscard]] std::vector<Turns> turns() {
    // 5000 blanks after each number: every program's ten numbers cross the
    // 64 KiB window somewhere, and so does the place where one stops.
    const std::string wide = numbers(1, 30, std::string(5000, ' '));
    std::string after_thirty{"\n"};
    after_thirty += numbers(31, 20000, "\n");
    return {
        {"thirty numbers",
         numbers(1, 30, "\n"),
         {"10\n9\n8\n", "20\n19\n18\n", "30\n29\n28\n"},
         "\n"},
        {"twenty thousand numbers",
         numbers(1, 20000, "\n"),
         {"10\n9\n8\n", "20\n19\n18\n", "30\n29\n28\n"},
         after_thirty},
        {"wide", wide, {"10\n9\n8\n", "20\n19\n18\n", "30\n29\n28\n"}, std::string(5000, ' ')},
        {"a sign ends the tenth number",
         "1 2 3 4 5 6 7 8 9 10-5 11 12 13 14 15 16 17 18 19 x",
         {"10\n9\n8\n", "19\n18\n17\n", ""},
         "x"},
    };
}
class NextReader : public ProgramsInTurn {};
INSTANTIATE_TEST_SUITE_P(Programs, NextReader, each_program(), name_of_program);

TEST_P(NextReader, ProgramsInTurnEachReadTheirTenOnEveryKindOfStream) {
    for (const Turns& row : turns()) {
        for (const Holder holder : {Holder::pipe, Holder::fifo, Holder::stream_socket}) {
            SCOPED_TRACE(testing::Message() << row.name << ", " << name_of(holder));
            DescriptorSource stream{holder, row.text, fed_by_a_child};
            for (const std::string_view report : row.reports) {
                EXPECT_EQ(run_on(stream.descriptor()),
                          report.empty() ? program().report_of_nothing : report);
            }
            EXPECT_EQ(rest_of(stream), row.rest);
        }
    }
}

TEST_P(NextReader, WhatFollowsTheTenthNumberIsLeftWhole) {
    for (const std::string_view rest : {"-5 rest"sv, " 11 12"sv, ",11"sv, ""sv}) {
        const std::string text = "1 2 3 4 5 6 7 8 9 10" + std::string{rest};
        SCOPED_TRACE(text);
        DescriptorSource stream{Holder::pipe, text, fed_by_a_child};
        EXPECT_EQ(run_on(stream.descriptor(), Stream::opened("/dev/null", O_WRONLY)), "");
        EXPECT_EQ(rest_of(stream), rest);

        MemoryStream file{text};
        EXPECT_EQ(run_on(fileno(file.get())), "10\n9\n8\n");
        EXPECT_EQ(read_to_end(fileno(file.get())), rest);
    }
}

// A message of bytes with room for one descriptor passed beside them.
struct MessageWithADescriptor {
    MessageWithADescriptor(void* bytes, std::size_t size) noexcept : part{bytes, size} {
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control.data();
        message.msg_controllen = control.size();
    }
    MessageWithADescriptor(const MessageWithADescriptor&) = delete;
    MessageWithADescriptor& operator=(const MessageWithADescriptor&) = delete;
    MessageWithADescriptor(MessageWithADescriptor&&) = delete;
    MessageWithADescriptor& operator=(MessageWithADescriptor&&) = delete;
    ~MessageWithADescriptor() = default;

    iovec part;
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
    msghdr message{};
};

// Descriptors passed with SCM_RIGHTS go with the bytes that they came
// with: those of the bytes that the program takes with it, and the others
// to the next reader, with theirs.
TEST_P(NextReader, DescriptorsPassedOnASocketGoWithTheirBytes) {
    const ConnectedEnds ends{socket_pair(SOCK_STREAM)};
    const auto send_with_a_descriptor = [&ends](std::string_view text, int descriptor) {
        std::string bytes{text};
        MessageWithADescriptor sent{bytes.data(), bytes.size()};
        cmsghdr* const header = CMSG_FIRSTHDR(&sent.message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &descriptor, sizeof descriptor);
        ASSERT_EQ(::sendmsg(ends.write_end(), &sent.message, 0),
                  static_cast<ssize_t>(bytes.size()));
    };
    // An eventfd goes with the ten numbers, a pipe's end with the rest.
    const int counter = ::eventfd(0, EFD_CLOEXEC);
    ConnectedEnds pipe{Holder::pipe};
    send_with_a_descriptor("1 2 3 4 5 6 7 8 9 10", counter);
    send_with_a_descriptor(" 11 12", pipe.read_end());
    static_cast<void>(::close(counter));
    EXPECT_EQ(run_on(ends.read_end()), "10\n9\n8\n");

    std::array<char, 64> bytes{};
    MessageWithADescriptor received{bytes.data(), bytes.size()};
    const ssize_t count =
        ::recvmsg(ends.read_end(), &received.message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    ASSERT_GT(count, 0);
    EXPECT_EQ(std::string_view(bytes.data(), static_cast<std::size_t>(count)), " 11 12");
    const cmsghdr* const header = CMSG_FIRSTHDR(&received.message);
    ASSERT_NE(header, nullptr) << "the next reader got no descriptor with its bytes";
    int passed = -1;
    std::memcpy(&passed, CMSG_DATA(header), sizeof passed);
    struct stat status {};
    EXPECT_EQ(::fstat(passed, &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "not the descriptor sent with these bytes";
    static_cast<void>(::close(passed));
}

// With one descriptor to spare, no pipe of its own can be made to look
// through: the program reads a byte at a time, and says that the byte that
// ended its reads is lost with it, and no more, also where that is the
// first byte.
TEST_P(NextReader, NoDescriptorToSpareTellsThatTheByteAfterTheTenthIsLost) {
    if (const std::string_view why = others_under_the_descriptor_limit(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    struct Row {
        std::string_view text;
        std::string_view report;  // empty: the Report of nothing read
        std::string_view rest;
    };
    for (const Row& row : {Row{"1 2 3 4 5 6 7 8 9 10-5 -6 -7 rest", "10\n9\n8\n", "5 -6 -7 rest"},
                           Row{"x 1 2 3", "", " 1 2 3"}}) {
        SCOPED_TRACE(row.text);
        DescriptorSource stream{Holder::pipe, row.text, fed_by_a_child};
        const Outcome outcome = run(with_descriptor_limit(4, command(program())), "",
                                    {.input = Stream::from(stream.descriptor())});
        EXPECT_EQ(outcome.output, row.report.empty() ? program().report_of_nothing : row.report);
        EXPECT_EQ(outcome.error, read_error_line(program(), EMFILE));
        EXPECT_EQ(outcome.exit_status(), 1);
        EXPECT_EQ(rest_of(stream), row.rest);
    }
}

// The input's own pipes go above the standard descriptors, which may be
// closed: in the place of standard output, a pipe of its own would take
// the Report, and in standard error's the error line. With standard output
// and standard error closed, the program ends with status 1, a write error
// that it cannot tell, and leaves the rest. With a standard descriptor
// closed and too few to spare, its pipe lands in that place and cannot be
// moved, so none is used, every copy of it closed, and the byte after the
// tenth number is lost and told, where it can be: never by a signal from
// an error line written into what is left of that pipe.
TEST_P(NextReader, ClosedStandardDescriptorsStayClosed) {
    if (const std::string_view why = others_under_the_descriptor_limit(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    struct Row {
        const char* steps;
        std::string error;
        std::string_view rest;
    };
    for (const Row& row :
         {Row{"exec 1>&- 2>&-", "", " 11 12 13 rest"},
          Row{"exec 1>&- && ulimit -n 4", read_error_line(program(), EMFILE), "11 12 13 rest"},
          Row{"exec 2>&- && ulimit -n 4", "", "11 12 13 rest"},
          Row{"exec 1>&- 2>&- && ulimit -n 3", "", "11 12 13 rest"},
          Row{"exec 1>&- 2>&- && ulimit -n 4", "", "11 12 13 rest"}}) {
        SCOPED_TRACE(row.steps);
        DescriptorSource stream{Holder::pipe, numbers(1, 13, " ") + "rest", fed_by_a_child};
        const Outcome outcome = run(after_shell_steps(row.steps, command(program())), "",
                                    {.input = Stream::from(stream.descriptor())});
        EXPECT_EQ(outcome.signal(), 0);
        EXPECT_EQ(outcome.exit_status(), 1);
        EXPECT_EQ(outcome.error, row.error);
        EXPECT_EQ(rest_of(stream), row.rest);
    }
}

// A receive timeout ends the wait as it ends a plain read: a read error,
// after the Report of what came.
TEST_P(NextReader, ReceiveTimeoutIsAReadError) {
    const ConnectedEnds ends{socket_pair(SOCK_STREAM)};
    const timeval timeout{0, 300000};
    ASSERT_EQ(::setsockopt(ends.read_end(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout), 0);
    write_all(ends.write_end(), "1 2 3");
    const Outcome outcome = run(command(program()), "", {.input = Stream::from(ends.read_end())});
    EXPECT_EQ(outcome.output, "3\n2\n1\n");
    EXPECT_EQ(outcome.error, read_error_line(program(), EAGAIN));
    EXPECT_EQ(outcome.exit_status(), 1);
}

// Another process may set O_NONBLOCK on the open file that the program
// shares; the program waits as on a blocking stream: a pipe, and a packet
// socket, whose peek offset may be set.
TEST_P(NextReader, NonBlockingInputFilledLateIsWaitedFor) {
    struct Row {
        const char* name;
        std::optional<int> peek_offset;  // empty: a pipe
    };
    for (const Row& row : {Row{"pipe", {}}, Row{"packet socket", -1},
                           Row{"packet socket, peek offset set", PeekOffsetSocket::usual_offset}}) {
        SCOPED_TRACE(row.name);
        std::optional<ConnectedEnds> pipe;
        std::optional<PeekOffsetSocket> socket;
        if (row.peek_offset) {
            socket.emplace(SOCK_SEQPACKET, *row.peek_offset);
            if (!socket->why_not().empty()) {
                continue;  // as where an emulator does not pass the option on
            }
        } else {
            pipe.emplace(Holder::pipe);
        }
        ConnectedEnds& input = row.peek_offset ? *socket : *pipe;
        ASSERT_EQ(::fcntl(input.read_end(), F_SETFL, O_NONBLOCK), 0);
        const pid_t late_writer =
            feed_from_a_child(::dup(input.write_end()), "5 -2 17 8 8 0 3 99 -40 1\n", 300ms);
        input.close_write_end();
        const std::string report = run_on(input.read_end());
        EXPECT_EQ(wait_for(late_writer), 0);
        EXPECT_EQ(report, "99\n17\n8\n");
    }
}

// Another process that shares the open file sets and clears O_NONBLOCK on
// it every few milliseconds, as Node.js and some shells do with the
// standard streams of their children.
[[nodiscard]] pid_t flip_nonblocking(const char* which, const Stream& stream) {
    const Program flipper{"flip_nonblocking", built::flip_nonblocking_path, nullptr, ""};
    const bool input = std::string_view{which} == "input";
    return spawn({command(flipper, {which, "0", "30"}), input ? stream : Stream::from(STDIN_FILENO),
                  input ? Stream::from(STDOUT_FILENO) : stream, Stream::from(STDERR_FILENO)});
}

void stop(pid_t child) {
    static_cast<void>(::kill(child, SIGTERM));
    static_cast<void>(wait_for(child));
}

// Writes the numbers into the descriptor from a child process, a line each,
// with pauses between, and closes it here.
[[nodiscard]] pid_t write_slowly(int write_end) {
    const pid_t child = spawn(
        {{"/bin/sh", "-c", "for n in 1 2 3 4 5 6 7 8 9 10 11 12; do echo $n; sleep 0.02; done"},
         Stream::from(STDIN_FILENO),
         Stream::from(write_end),
         Stream::from(STDERR_FILENO)});
    static_cast<void>(::close(write_end));
    return child;
}

// Where another process sets and clears O_NONBLOCK on the open file that
// the program shares, the program waits as on a blocking stream in every
// run: its input written slowly, a pipe, a socket or a terminal, and its
// output a full pipe, drained later.
TEST_P(NextReader, NonBlockingFlagThatAnotherProcessFlipsIsWaitedFor) {
    constexpr int runs = 5;
    for (const char* kind : {"pipe", "stream socket", "terminal"}) {
        if (std::string_view{kind} == "terminal" && !why_no_pseudo_terminal().empty()) {
            continue;
        }
        for (int each = 0; each < runs; ++each) {
            SCOPED_TRACE(testing::Message() << kind << ", run " << each);
            std::optional<ConnectedEnds> stream;
            std::optional<PseudoTerminal> terminal;
            int read_end = -1;
            int write_end = -1;
            if (std::string_view{kind} == "terminal") {
                terminal.emplace();
                read_end = terminal->program_end();
                write_end = ::dup(terminal->terminal_end());
            } else {
                stream.emplace(std::string_view{kind} == "pipe" ? connected_ends(Holder::pipe)
                                                                : socket_pair(SOCK_STREAM));
                read_end = stream->read_end();
                write_end = stream->hand_on_writer();
            }
            const pid_t writer = write_slowly(write_end);
            const pid_t flipper = flip_nonblocking("input", Stream::from(read_end));
            const Outcome outcome = run(command(program()), "", {.input = Stream::from(read_end)});
            stop(flipper);
            EXPECT_EQ(wait_for(writer), 0);
            EXPECT_EQ(outcome.error, "");
            EXPECT_EQ(outcome.exit_status(), 0);
            EXPECT_EQ(outcome.output, "10\n9\n8\n");
        }
    }
    for (int each = 0; each < runs; ++each) {
        SCOPED_TRACE(testing::Message() << "a full pipe as output, run " << each);
        ConnectedEnds output{Holder::pipe};
        const std::size_t filled = fill_pipe(output.write_end());
        ASSERT_EQ(errno, EAGAIN);
        ASSERT_EQ(::fcntl(output.write_end(), F_SETFL, 0), 0);
        const pid_t flipper = flip_nonblocking("output", Stream::from(output.write_end()));
        ConnectedEnds error{Holder::pipe};
        const pid_t child =
            spawn({command(program()), Stream::opened("/dev/null", O_RDONLY),
                   Stream::from(output.write_end()), Stream::from(error.write_end())});
        output.close_write_end();
        error.close_write_end();
        std::this_thread::sleep_for(100ms);
        // Drained slowly, as the flag flips, up to the Report's end: the
        // flipper holds the pipe's write end too.
        const std::size_t expected = filled + program().report_of_nothing.size();
        std::string written;
        std::array<char, 512> chunk{};
        for (ssize_t count = 0;
             written.size() < expected &&
             (count = ::read(output.read_end(), chunk.data(), chunk.size())) > 0;) {
            written.append(chunk.data(), static_cast<std::size_t>(count));
            std::this_thread::sleep_for(1ms);
        }
        const int status = wait_for(child);
        stop(flipper);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(read_to_end(error.read_end()), "");
        ASSERT_GE(written.size(), filled);
        EXPECT_EQ(written.substr(filled), program().report_of_nothing);
    }
}

}  // namespace
