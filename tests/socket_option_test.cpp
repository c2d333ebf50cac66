// Options that whoever made a stream socket set on it: SO_RCVLOWAT above
// what the socket holds never keeps a look waiting on bytes that are there,
// with the peek offset set or not, and where the socket will not say what
// it holds, through an input of the test's own and
// as the programs' standard input.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "descriptor_sources.hpp"
#include "descriptor_text.hpp"
#include "next_reader.hpp"
#include "one_call_replaced.hpp"
#include "posix/descriptor_input_room.hpp"
#include "same_reads.hpp"
#include "test_sockets.hpp"
#include "test_texts.hpp"
#include "whole_reads.hpp"

namespace {

using namespace std::chrono_literals;
using console::InputKind;
using console::Placement;

// Far above what the tests send: a receive or a poll that waits for it
// waits for bytes that never come.
constexpr int high_low_mark = 1 << 16;

// Ends a wait that nothing else would, so that a look that waits fails
// the test rather than hangs it.
constexpr timeval hang_guard{2, 0};

// Sets the connection's low mark above what the tests send, and, for an
// input of the test's own, a receive timeout that ends any wait; and the
// peek offset, unless it is -1. Why the peek offset cannot be set on TCP
// here, or nothing where it is.
[[nodiscard]] std::string why_no_low_mark(const SocketPair& connection, int peek_offset,
                                          bool hang_guarded) {
    require(::setsockopt(connection.read_end(), SOL_SOCKET, SO_RCVLOWAT, &high_low_mark,
                         sizeof high_low_mark) == 0,
            "cannot set SO_RCVLOWAT");
    require(!hang_guarded || ::setsockopt(connection.read_end(), SOL_SOCKET, SO_RCVTIMEO,
                                          &hang_guard, sizeof hang_guard) == 0,
            "cannot set SO_RCVTIMEO");
    if (!connection.set_peek_offset(peek_offset)) {
        return std::string{"SO_PEEK_OFF cannot be set on TCP here: "} + std::strerror(errno);
    }
    return "";
}

// Calls that note a receive or a poll that would wait where the socket
// holds bytes, the low mark being above them; and that refuse to say what
// the socket holds, as a sandbox may refuse FIONREAD, where asked.
bool waited_on_held_bytes = false;
bool held_bytes_refused = false;

[[nodiscard]] console::SystemCalls calls_watching_waits() {
    console::SystemCalls calls = console::system_calls();
    calls.bytes_held = [](int descriptor, int* count) {
        if (held_bytes_refused) {
            errno = EPERM;
            return -1;
        }
        return console::system_calls().bytes_held(descriptor, count);
    };
    calls.recv = [](int descriptor, void* buffer, std::size_t size, int flags) -> ssize_t {
        const int held = bytes_held(descriptor);
        if ((flags & MSG_DONTWAIT) == 0 && held > 0 && size > static_cast<std::size_t>(held)) {
            waited_on_held_bytes = true;
        }
        return ::recv(descriptor, buffer, size, flags);
    };
    calls.poll = [](pollfd* descriptors, nfds_t count, int timeout) {
        waited_on_held_bytes = waited_on_held_bytes || bytes_held(descriptors[0].fd) > 0;
        return ::poll(descriptors, count, timeout);
    };
    return calls;
}

TEST(SocketOption, LowMarkAboveWhatIsHeldKeepsNoLookWaiting) {
    const console::SystemCalls calls = calls_watching_waits();
    constexpr std::string_view text = "1 2 3 4 5 6 7 8 9 10 11 12 rest";
    for (const int peek_offset : {-1, 3}) {
        for (const bool told : {false, true}) {
            for (const bool refused : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "peek offset " << peek_offset << (told ? ", told" : ", not told")
                             << (refused ? ", FIONREAD refused" : ""));
                const SocketPair connection{tcp_connection()};
                if (const std::string why = why_no_low_mark(connection, peek_offset, true);
                    !why.empty()) {
                    GTEST_SKIP() << why;
                }
                connection.send(text);
                while (connection.held() < static_cast<int>(text.size())) {
                    std::this_thread::sleep_for(std::chrono::milliseconds{1});
                }
                waited_on_held_bytes = false;
                held_bytes_refused = refused;
                Reads ours;
                {
                    TestInput input{connection.read_end(), Placement{InputKind::stream_socket},
                                    calls};
                    ours = read_with(input, told);
                }
                held_bytes_refused = false;
                expect_same_reads(ours, model_reads(text));
                EXPECT_EQ(ours.error_number, 0);
                EXPECT_FALSE(waited_on_held_bytes);
            }
        }
    }
}

// The writer that sends once the input waits, and stays.
struct LateWriter {
    int end = -1;
    std::string_view text;
};
LateWriter late_writer;

// With the peek offset set, the input waits itself before it looks: where
// the socket holds nothing yet, and what then comes is short of the low
// mark, the wait still ends as the bytes come.
TEST(SocketOption, LowMarkAboveWhatComesEndsTheInputsOwnWait) {
    const console::SystemCalls calls =
        with_call_replaced(console::system_calls(), &console::SystemCalls::poll,
                           [](pollfd* descriptors, nfds_t count, int timeout) {
                               if (late_writer.end >= 0) {
                                   write_all(late_writer.end, late_writer.text);
                                   late_writer.end = -1;
                               }
                               return ::poll(descriptors, count, timeout);
                           });
    constexpr std::string_view text = "1 2 3 4 5 6 7 8 9 10 11 12 rest";
    const SocketPair connection{tcp_connection()};
    constexpr int peek_offset = 3;
    if (const std::string why = why_no_low_mark(connection, peek_offset, true); !why.empty()) {
        GTEST_SKIP() << why;
    }
    late_writer = {connection.write_end(), text};
    Reads ours;
    {
        TestInput input{connection.read_end(), Placement{InputKind::stream_socket}, calls};
        ours = read_with(input, true);
    }
    expect_same_reads(ours, model_reads(text));
    EXPECT_EQ(ours.error_number, 0);
    const std::size_t taken = text.size() - static_cast<std::size_t>(connection.held());
    EXPECT_EQ(connection.peek_offset(), offset_after_taking(peek_offset, taken));
}
class SocketOptionInTurn : public ProgramsInTurn {};
INSTANTIATE_TEST_SUITE_P(Programs, SocketOptionInTurn, each_program(), name_of_program);

// The peer sends the ten numbers and more, then waits for the Report
// without closing, as an inetd client does: each program answers at once.
// A program that waited for the low mark would be ended by the timeout.
TEST_P(SocketOptionInTurn, LowMarkAboveWhatIsHeldKeepsNoProgramWaiting) {
    for (const int peek_offset : {-1, 3}) {
        SCOPED_TRACE(peek_offset);
        SocketPair connection{tcp_connection()};
        if (const std::string why = why_no_low_mark(connection, peek_offset, false); !why.empty()) {
            GTEST_SKIP() << why;
        }
        connection.send(numbers(1, 13, " ") + "rest");
        std::vector<std::string> words = command(program());
        words.insert(words.begin(), {"/usr/bin/timeout", "20"});
        const Outcome outcome = run(words, "", {.input = Stream::from(connection.read_end())});
        EXPECT_EQ(outcome.exit_status(), 0);
        EXPECT_EQ(outcome.output, "10\n9\n8\n");
        connection.close_write_end();
        EXPECT_EQ(read_to_end(connection.read_end()), " 11 12 13 rest");
    }
}

// Where the program waits itself, with the peek offset set or the socket
// made non-blocking, and the socket holds nothing: it waits past the low
// mark, which bytes short of it do not keep from ending the wait, and for
// as long as the receive timeout, which ends it, told, also where bytes
// short of the low mark came.
TEST_P(SocketOptionInTurn, LowMarkIsWaitedPast) {
    struct Row {
        int low_mark;
        timeval timeout;         // none where 0
        int peek_offset;         // -1: none, and the socket non-blocking
        std::string_view later;  // written after a pause, the writer staying
        std::string_view report;
        int error_number;
    };
    constexpr std::string_view first = "1 2 3 ";
    constexpr std::string_view later = "4 5 6 7 8 9 10 11 12 rest";
    for (const Row& row : {Row{8, {0, 0}, found_peek_offset, later, "10\n9\n8\n", 0},
                           Row{100, {0, 0}, found_peek_offset, later, "10\n9\n8\n", 0},
                           Row{100, {0, 0}, -1, later, "10\n9\n8\n", 0},
                           Row{100, {0, 300000}, found_peek_offset, "", "3\n2\n1\n", EAGAIN}}) {
        SCOPED_TRACE(testing::Message()
                     << "low mark " << row.low_mark << ", peek offset " << row.peek_offset);
        const SocketPair connection{tcp_connection()};
        ASSERT_EQ(::setsockopt(connection.read_end(), SOL_SOCKET, SO_RCVLOWAT, &row.low_mark,
                               sizeof row.low_mark),
                  0);
        ASSERT_EQ(::setsockopt(connection.read_end(), SOL_SOCKET, SO_RCVTIMEO, &row.timeout,
                               sizeof row.timeout),
                  0);
        if (!connection.set_peek_offset(row.peek_offset)) {
            GTEST_SKIP() << "SO_PEEK_OFF cannot be set on TCP here: " << std::strerror(errno);
        }
        if (row.peek_offset < 0) {
            ASSERT_EQ(::fcntl(connection.read_end(), F_SETFL, O_NONBLOCK), 0);
        }
        connection.send(first);
        const pid_t writer =
            row.later.empty() ? 0
                              : feed_from_a_child(::dup(connection.write_end()), row.later, 300ms);
        std::vector<std::string> words = command(program());
        words.insert(words.begin(), {"/usr/bin/timeout", "20"});
        const Outcome outcome = run(words, "", {.input = Stream::from(connection.read_end())});
        if (writer != 0) {
            EXPECT_EQ(wait_for(writer), 0);
        }
        EXPECT_EQ(outcome.output, row.report);
        EXPECT_EQ(outcome.error,
                  row.error_number == 0 ? "" : read_error_line(program(), row.error_number));
        EXPECT_EQ(outcome.exit_status(), row.error_number == 0 ? 0 : 1);
        const std::size_t sent = first.size() + row.later.size();
        const std::size_t taken = sent - static_cast<std::size_t>(connection.held());
        EXPECT_EQ(connection.peek_offset(), offset_after_taking(row.peek_offset, taken));
    }
}

}  // namespace
