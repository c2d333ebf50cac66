// A socket's SO_PEEK_OFF is set aside only while the input looks and takes
// without waiting, and is left as it was found, also where a program is
// killed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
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
#include <utility>
#include <vector>

#include "child_process.hpp"
#include "descriptor_sources.hpp"
#include "descriptor_text.hpp"
#include "next_reader.hpp"
#include "posix/descriptor_input_room.hpp"
#include "programs.hpp"
#include "same_reads.hpp"
#include "test_sockets.hpp"
#include "test_streams.hpp"
#include "test_texts.hpp"
#include "whole_reads.hpp"

namespace {

using namespace std::chrono_literals;
using console::InputKind;
using console::Placement;

// A socket's SO_PEEK_OFF is set aside only for looks and takes that do not
// wait: every wait finds it as it was, also where a look after the wait
// finds the bytes gone, taken by another reader, and where the receive
// timeout ends the wait; and the input leaves it as it was.
struct PeekOffsetWatch {
    int polls = 0;
    bool aside_at_a_wait = false;
    bool another_reader_first = false;
};
PeekOffsetWatch watch;

void note_a_wait(int descriptor) {
    watch.aside_at_a_wait = watch.aside_at_a_wait || peek_offset_of(descriptor) == -1;
}

[[nodiscard]] const char* name_of_socket(int type) {
    return type == SOCK_STREAM ? "stream socket"
                               : (type == SOCK_DGRAM ? "datagram socket" : "packet socket");
}

[[nodiscard]] InputKind kind_of_socket(int type) {
    return type == SOCK_STREAM ? InputKind::stream_socket : InputKind::packet_socket;
}

TEST(PeekOffset, IsNeverAsideAcrossAWait) {
    console::SystemCalls calls = console::system_calls();
    calls.poll = [](pollfd* descriptors, nfds_t count, int timeout) {
        ++watch.polls;
        note_a_wait(descriptors[0].fd);
        return ::poll(descriptors, count, timeout);
    };
    calls.recv = [](int descriptor, void* buffer, std::size_t size, int flags) -> ssize_t {
        if ((flags & MSG_DONTWAIT) == 0) {
            note_a_wait(descriptor);
        }
        if ((flags & MSG_PEEK) != 0 && watch.another_reader_first) {
            // Between the wait and the look, another reader takes it all.
            watch.another_reader_first = false;
            std::array<char, 16> taken{};
            static_cast<void>(::recv(descriptor, taken.data(), taken.size(), MSG_DONTWAIT));
        }
        return ::recv(descriptor, buffer, size, flags);
    };
    struct Row {
        int type;
        bool another_reader_first;
        bool told;
        bool times_out;
    };
    std::vector<Row> rows;
    for (const int type : {SOCK_STREAM, SOCK_SEQPACKET}) {
        for (const bool another_reader_first : {false, true}) {
            for (const bool told : {false, true}) {
                for (const bool times_out : {false, true}) {
                    // cppcheck-suppress useStlAlgorithm ; every combination, one row each
                    rows.push_back({type, another_reader_first, told, times_out});
                }
            }
        }
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << name_of_socket(row.type) << ", "
                     << (row.another_reader_first ? "another reader first, " : "")
                     << (row.told ? "told the reads, " : "")
                     << (row.times_out ? "a timeout" : "the writer's end"));
        SocketPair socket{row.type};
        if (!socket.set_peek_offset(found_peek_offset)) {
            GTEST_SKIP() << "SO_PEEK_OFF cannot be set here: " << std::strerror(errno);
        }
        const timeval timeout{0, 100000};
        ASSERT_EQ(
            ::setsockopt(socket.read_end(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout), 0);
        watch = PeekOffsetWatch{.another_reader_first = row.another_reader_first};
        socket.send("1 2 3 ");
        if (!row.times_out) {
            socket.close_write_end();
        }
        TestInput input{socket.read_end(), Placement{kind_of_socket(row.type)}, calls};
        const Reads ours = read_with(input, row.told);
        const Reads model = model_reads(row.another_reader_first ? "" : "1 2 3 ");
        expect_same_reads(ours, model);
        EXPECT_EQ(ours.error_number, row.times_out ? EAGAIN : 0);
        // No wait where the socket holds bytes: another reader that
        // takes them all before the look leaves the end to be seen.
        if (row.times_out || !row.another_reader_first) {
            EXPECT_GT(watch.polls, 0);
        }
        EXPECT_FALSE(watch.aside_at_a_wait);
        EXPECT_EQ(peek_offset_of(socket.read_end()),
                  offset_after_taking(found_peek_offset, row.another_reader_first ? 0 : 6));
    }
}

// Another reader empties the socket after a wait found bytes, and the
// writer is still there: the input waits again, for what the writer sends
// next, as a look that waits would, also where the socket has a receive
// time limit: the look that found nothing is not its end.
struct EmptiedSocket {
    bool another_reader_to_take = false;
    int writer = -1;  // sends then_written and closes once the input waits again
    std::string_view then_written;
};
EmptiedSocket emptied;

TEST(PeekOffset, SocketThatAnotherReaderEmptiesIsWaitedOn) {
    console::SystemCalls calls = console::system_calls();
    calls.poll = [](pollfd* descriptors, nfds_t count, int timeout) {
        if (!emptied.another_reader_to_take && emptied.writer >= 0) {
            write_all(emptied.writer, emptied.then_written);
            static_cast<void>(::close(std::exchange(emptied.writer, -1)));
        }
        return ::poll(descriptors, count, timeout);
    };
    calls.recv = [](int descriptor, void* buffer, std::size_t size, int flags) -> ssize_t {
        if ((flags & MSG_PEEK) != 0 && emptied.another_reader_to_take) {
            emptied.another_reader_to_take = false;
            std::array<char, 16> taken{};
            static_cast<void>(::recv(descriptor, taken.data(), taken.size(), MSG_DONTWAIT));
        }
        return ::recv(descriptor, buffer, size, flags);
    };
    constexpr std::string_view then_written = "1 2 3 4 5 6 7 8 9 10 11 12";
    struct Row {
        int type;
        bool told;
        int time_limit;  // seconds, 0 for none: far longer than the test
    };
    std::vector<Row> rows;
    for (const int type : {SOCK_STREAM, SOCK_SEQPACKET}) {
        for (const bool told : {false, true}) {
            for (const int time_limit : {0, 20}) {
                // cppcheck-suppress useStlAlgorithm ; every combination, one row each
                rows.push_back({type, told, time_limit});
            }
        }
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << name_of_socket(row.type) << (row.told ? ", told the reads" : ", not told")
                     << ", a receive time limit of " << row.time_limit << " s");
        SocketPair socket{row.type};
        if (!socket.set_peek_offset(found_peek_offset)) {
            GTEST_SKIP() << "SO_PEEK_OFF cannot be set here: " << std::strerror(errno);
        }
        const timeval limit{row.time_limit, 0};
        ASSERT_EQ(::setsockopt(socket.read_end(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit),
                  0);
        socket.send("31 32 ");
        emptied = {true, socket.hand_on_writer(), then_written};
        TestInput input{socket.read_end(), Placement{kind_of_socket(row.type)}, calls};
        const Reads ours = read_with(input, row.told);
        const Reads model = model_reads(then_written);
        expect_same_reads(ours, model);
        EXPECT_EQ(ours.error_number, 0);
        EXPECT_EQ(peek_offset_of(socket.read_end()),
                  offset_after_taking(found_peek_offset, then_written.size()));
        if (emptied.writer >= 0) {
            static_cast<void>(::close(std::exchange(emptied.writer, -1)));
        }
    }
}

// Which call on SO_PEEK_OFF a sandbox refuses, and with what.
enum class Refused : unsigned char { query, set };
struct Refusal {
    Refused call = Refused::query;
    int error_number = 0;
};
Refusal refusal;

// A query of SO_PEEK_OFF that a sandbox refuses, with EPERM, leaves the
// offset unknown: nothing is looked at or taken, the refusal is told at
// once, without a wait where the socket holds nothing yet, and the socket
// is left as it was, its offset and every byte. So it is where the query
// goes through and setting the offset aside is refused. Only ENOPROTOOPT
// says that there is no offset, and then the socket is read as ever.
TEST(PeekOffset, RefusedQueryOrSetIsToldAndLeavesTheSocketAsItWas) {
    constexpr std::string_view text = "1 2 3 4 5 6 7 8 9 10 11 rest";
    struct Row {
        Refusal refusal;
        int type;
        int offset;      // as set before, -1 for none
        bool empty_yet;  // the socket holds nothing, and has a receive timeout
    };
    console::SystemCalls calls = console::system_calls();
    calls.peek_offset = [](int descriptor, int* offset) {
        if (refusal.call != Refused::query) {
            return console::system_calls().peek_offset(descriptor, offset);
        }
        errno = refusal.error_number;
        return -1;
    };
    calls.set_peek_offset = [](int descriptor, int offset) {
        if (refusal.call != Refused::set) {
            return console::system_calls().set_peek_offset(descriptor, offset);
        }
        errno = refusal.error_number;
        return -1;
    };
    constexpr Refusal query_refused{Refused::query, EPERM};
    constexpr Refusal set_refused{Refused::set, EPERM};
    for (const Row row :
         {Row{query_refused, SOCK_STREAM, -1, false}, Row{query_refused, SOCK_STREAM, 0, false},
          Row{query_refused, SOCK_STREAM, 5, false}, Row{query_refused, SOCK_SEQPACKET, 0, false},
          Row{query_refused, SOCK_STREAM, -1, true}, Row{query_refused, SOCK_SEQPACKET, 5, true},
          Row{{Refused::query, ENOPROTOOPT}, SOCK_STREAM, -1, false},
          Row{set_refused, SOCK_STREAM, 5, false}, Row{set_refused, SOCK_SEQPACKET, 0, false}}) {
        for (const bool told : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (row.refusal.call == Refused::query ? "query" : "set")
                         << " refused with errno " << row.refusal.error_number << ", "
                         << name_of_socket(row.type) << ", offset " << row.offset
                         << (row.empty_yet ? ", empty yet" : "") << (told ? ", told" : ""));
            refusal = row.refusal;
            SocketPair socket{row.type};
            if (!socket.set_peek_offset(row.offset)) {
                GTEST_SKIP() << "SO_PEEK_OFF cannot be set here: " << std::strerror(errno);
            }
            if (row.empty_yet) {
                const timeval timeout{0, 100000};
                ASSERT_EQ(::setsockopt(socket.read_end(), SOL_SOCKET, SO_RCVTIMEO, &timeout,
                                       sizeof timeout),
                          0);
            } else {
                socket.send(text);
                socket.close_write_end();
            }
            Reads ours;
            {
                TestInput input{socket.read_end(), Placement{kind_of_socket(row.type)}, calls};
                ours = read_with(input, told);
            }
            refusal = {};
            EXPECT_EQ(socket.peek_offset(), row.offset);
            if (row.refusal.error_number == EPERM) {
                EXPECT_EQ(ours.results, model_reads("").results);
                EXPECT_EQ(ours.error_number, EPERM);
                socket.close_write_end();
                EXPECT_EQ(read_to_end(socket.read_end()), row.empty_yet ? "" : text);
            } else {
                // No offset: every read as from any socket.
                EXPECT_EQ(ours.values, model_reads(text).values);
                EXPECT_EQ(ours.error_number, 0);
            }
        }
    }
}

// Where the peek offset is set, the input waits itself for as long as the
// socket's receive timeout: whole seconds, and less than a millisecond,
// rounded up, so that a wait is still made. Here each wait that may last
// at all finds the next bytes sent, as a writer would that sends every
// tenth of a millisecond; once the writer has sent them all, the wait runs
// out, and a wait without end is noted. The socket's timeout is the
// calls' own: the kernel rounds one it is given up to its clock's tick.
struct TimedWrites {
    timeval timeout{};
    int writer = -1;
    std::vector<std::string_view> to_send;
    std::size_t sent = 0;
    bool waited_without_end = false;
};
TimedWrites timed;

int wait_for_the_next_bytes(pollfd* descriptors, nfds_t count, int timeout) {
    if (timed.sent < timed.to_send.size()) {
        if (timeout == 0) {
            return 0;
        }
        const std::string_view bytes = timed.to_send[timed.sent++];
        static_cast<void>(::send(timed.writer, bytes.data(), bytes.size(), 0));
        return ::poll(descriptors, count, timeout);
    }
    timed.waited_without_end = timed.waited_without_end || timeout < 0;
    return ::poll(descriptors, count, 0);
}

TEST(PeekOffset, ReceiveTimeoutLimitsEachWait) {
    console::SystemCalls calls = console::system_calls();
    calls.poll = wait_for_the_next_bytes;
    calls.getsockopt = [](int descriptor, int level, int name, void* value, socklen_t* size) {
        if (level != SOL_SOCKET || name != SO_RCVTIMEO || *size != sizeof timed.timeout) {
            return ::getsockopt(descriptor, level, name, value, size);
        }
        std::memcpy(value, &timed.timeout, sizeof timed.timeout);
        return 0;
    };
    for (const int type : {SOCK_STREAM, SOCK_SEQPACKET}) {
        for (const timeval timeout : {timeval{1, 0}, timeval{0, 900}, timeval{0, 200000}}) {
            SCOPED_TRACE(testing::Message()
                         << (type == SOCK_STREAM ? "stream" : "packets") << ", timeout "
                         << timeout.tv_sec << " s " << timeout.tv_usec << " us");
            const SocketPair socket{type};
            if (!socket.set_peek_offset(found_peek_offset)) {
                GTEST_SKIP() << "SO_PEEK_OFF cannot be set here: " << std::strerror(errno);
            }
            timed = {timeout, socket.write_end(), {"1 2 ", "3 4 ", "5 "}};
            TestInput input{socket.read_end(), console::placement_of(socket.read_end()), calls};
            const Reads ours = read_with(input, true);
            const Reads model = model_reads("1 2 3 4 5 ");
            expect_same_reads(ours, model);
            EXPECT_EQ(ours.error_number, EAGAIN);
            EXPECT_FALSE(timed.waited_without_end);
            EXPECT_EQ(peek_offset_of(socket.read_end()),
                      offset_after_taking(found_peek_offset, 10));
        }
    }
}

// With the peek offset set, the input waits itself for as long as the
// socket's receive timeout, once: what comes within it is read, a second
// and all, and a timeout that runs out ends the input, however soon more
// would have come after it.
TEST(PeekOffset, ReceiveTimeoutIsWaitedForOnce) {
    struct Row {
        timeval timeout;
        std::chrono::milliseconds rest_after;
        bool rest_read;
    };
    constexpr std::string_view first = "1 2 3 ";
    constexpr std::string_view rest = "4 5 6 7 8 9 10 11 12";
    for (const Row& row : {Row{{1, 0}, 400ms, true}, Row{{0, 400000}, 600ms, false}}) {
        SCOPED_TRACE(testing::Message()
                     << "timeout " << row.timeout.tv_sec << " s " << row.timeout.tv_usec
                     << " us, the rest after " << row.rest_after.count() << " ms");
        SocketPair socket{SOCK_STREAM};
        if (!socket.set_peek_offset(found_peek_offset)) {
            GTEST_SKIP() << "SO_PEEK_OFF cannot be set here: " << std::strerror(errno);
        }
        ASSERT_EQ(::setsockopt(socket.read_end(), SOL_SOCKET, SO_RCVTIMEO, &row.timeout,
                               sizeof row.timeout),
                  0);
        socket.send(first);
        const pid_t writer = feed_from_a_child(socket.hand_on_writer(), rest, row.rest_after);
        Reads ours;
        {
            TestInput input{socket.read_end(), Placement{InputKind::stream_socket}};
            ours = read_with(input, true);
        }
        EXPECT_EQ(wait_for(writer), 0);
        if (row.rest_read) {
            expect_same_reads(ours, model_reads(std::string{first} + std::string{rest}));
            EXPECT_EQ(ours.error_number, 0);
        } else {
            expect_same_reads(ours, model_reads(first));
            EXPECT_EQ(ours.error_number, EAGAIN);
        }
        EXPECT_EQ(socket.peek_offset(), offset_after_taking(found_peek_offset, first.size()));
    }
}
class PeekOffsetInTurn : public ProgramsInTurn {};
INSTANTIATE_TEST_SUITE_P(Programs, PeekOffsetInTurn, each_program(), name_of_program);

// The programs set the peek offset aside while they look, and leave it as
// their takes would have moved it, as any reader's move it, 0 included,
// which a peek moves as any other.
TEST_P(PeekOffsetInTurn, SocketPeekOffsetIsSetAsideAndLeftAsFound) {
    for (const int offset : {PeekOffsetSocket::usual_offset, 0}) {
        SCOPED_TRACE(offset);
        PeekOffsetSocket socket{SOCK_STREAM, offset};
        if (!socket.why_not().empty()) {
            GTEST_SKIP() << "SO_PEEK_OFF cannot be set here: " << socket.why_not();
        }
        write_all(socket.write_end(), numbers(1, 40, " "));
        EXPECT_EQ(run_on(socket.read_end()), "10\n9\n8\n");
        EXPECT_EQ(run_on(socket.read_end()), "20\n19\n18\n");
        const std::size_t taken =
            numbers(1, 40, " ").size() - static_cast<std::size_t>(socket.held());
        EXPECT_EQ(socket.peek_offset(), offset_after_taking(offset, taken));
        static_cast<void>(::shutdown(socket.write_end(), SHUT_WR));
        EXPECT_EQ(read_to_end(socket.read_end()), numbers(20, 40, " ").substr(2));
    }
}

// The socket's owner set SO_PEEK_OFF and peeked 3 bytes before the program
// ran, as a server that looks at what came before it hands the socket on:
// the program's takes move the offset back as any reader's would, so that
// the owner's next peek finds what the program left, from its start.
TEST_P(PeekOffsetInTurn, PeekOffsetIsLeftWhereTheTakesMoveItForTheOwnersNextPeek) {
    struct Row {
        const char* name;
        int type;
        bool tcp;
        std::vector<std::string> sent;
        std::string_view next_peek;
    };
    const std::string ten_and_rest = numbers(1, 12, " ") + "rest";
    const Row rows[] = {
        {"a unix stream socket", SOCK_STREAM, false, {ten_and_rest}, " 11 12 rest"},
        {"TCP", SOCK_STREAM, true, {ten_and_rest}, " 11 12 rest"},
        {"a unix datagram socket", SOCK_DGRAM, false, {numbers(1, 11, " "), "next"}, "next"},
        {"a sequenced-packet socket", SOCK_SEQPACKET, false, {numbers(1, 11, " "), "next"}, "next"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SocketPair socket{row.tcp ? tcp_connection() : socket_pair(row.type)};
        if (!socket.set_peek_offset(0)) {
            GTEST_SKIP() << "SO_PEEK_OFF cannot be set here: " << std::strerror(errno);
        }
        for (const std::string& bytes : row.sent) {
            socket.send(bytes);
        }
        while (socket.held() < static_cast<int>(row.sent[0].size())) {
            std::this_thread::sleep_for(1ms);
        }
        std::array<char, 64> peeked{};
        ASSERT_EQ(::recv(socket.read_end(), peeked.data(), 3, MSG_PEEK), 3);
        ASSERT_EQ(socket.peek_offset(), 3);
        EXPECT_EQ(run_on(socket.read_end()), "10\n9\n8\n");
        const ssize_t count =
            ::recv(socket.read_end(), peeked.data(), peeked.size(), MSG_PEEK | MSG_DONTWAIT);
        EXPECT_EQ(
            std::string_view(peeked.data(), static_cast<std::size_t>(std::max<ssize_t>(count, 0))),
            row.next_peek);
    }
}

// The peek offset is never set aside while the program waits for bytes:
// a program killed there, in any way, leaves it where its takes moved it.
TEST_P(PeekOffsetInTurn, ProgramKilledWhileWaitingLeavesThePeekOffsetAsFound) {
    for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        PeekOffsetSocket socket;
        if (!socket.why_not().empty()) {
            GTEST_SKIP() << "SO_PEEK_OFF cannot be set here: " << socket.why_not();
        }
        const std::string_view three = "1 2 3 ";
        write_all(socket.write_end(), three);
        const pid_t child =
            spawn({command(program()), Stream::from(socket.read_end()),
                   Stream::opened("/dev/null", O_WRONLY), Stream::from(STDERR_FILENO)});
        // Once it has taken what its reads use, it waits for the fourth number.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{20};
        while (socket.held() == static_cast<int>(three.size()) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        std::this_thread::sleep_for(200ms);
        ASSERT_EQ(::kill(child, signal), 0);
        const int status = wait_for(child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        EXPECT_LT(socket.held(), static_cast<int>(three.size())) << "the program took nothing";
        const std::size_t taken = three.size() - static_cast<std::size_t>(socket.held());
        EXPECT_EQ(socket.peek_offset(), offset_after_taking(socket.offset(), taken));
    }
}

// The program puts the peek offset back before it writes: one killed by
// SIGPIPE while writing leaves it where its takes moved it too, on a stream socket and
// after a packet that fits the window or one larger than it.
TEST_P(PeekOffsetInTurn, ProgramKilledWhileWritingLeavesThePeekOffsetAsFound) {
    const std::string ten = "1 2 3 4 5 6 7 8 9 10 x";
    struct Row {
        int type;
        std::string first;
        int held;  // what the socket holds after the program
    };
    for (const Row& row :
         {Row{SOCK_STREAM, ten, 2}, Row{SOCK_SEQPACKET, ten, 4}, Row{SOCK_DGRAM, ten, 4},
          Row{SOCK_SEQPACKET, std::string(100000, ' ') + ten, 4},
          Row{SOCK_DGRAM, std::string(100000, ' ') + ten, 4}}) {
        SCOPED_TRACE(testing::Message()
                     << name_of_socket(row.type) << ", " << row.first.size() << " bytes");
        PeekOffsetSocket socket{row.type};
        if (!socket.why_not().empty()) {
            GTEST_SKIP() << "SO_PEEK_OFF cannot be set here: " << socket.why_not();
        }
        socket.send(row.first);
        if (row.type != SOCK_STREAM) {
            socket.send("next");
        }
        ConnectedEnds output{Holder::pipe};
        output.close_read_end();
        const Outcome killed = run(
            command(program()), "",
            {.input = Stream::from(socket.read_end()), .output = Stream::from(output.write_end())});
        EXPECT_EQ(killed.signal(), SIGPIPE);
        // A stream's takes end where its rest begins; a packet is taken whole.
        const std::size_t taken = row.type == SOCK_STREAM ? row.first.size() - 2 : row.first.size();
        EXPECT_EQ(socket.peek_offset(), offset_after_taking(socket.offset(), taken));
        EXPECT_EQ(socket.held(), row.held);
    }
}

// A receive timeout ends the wait where the peek offset is set, as where
// it is not: in whole seconds too, and on a packet socket.
TEST_P(PeekOffsetInTurn, ReceiveTimeoutEndsTheWaitWithThePeekOffsetSet) {
    struct Row {
        int type;
        timeval timeout;
    };
    for (const Row& row : {Row{SOCK_SEQPACKET, {0, 200000}}, Row{SOCK_DGRAM, {0, 200000}},
                           Row{SOCK_STREAM, {1, 0}}}) {
        SCOPED_TRACE(name_of_socket(row.type));
        PeekOffsetSocket socket{row.type};
        if (!socket.why_not().empty()) {
            GTEST_SKIP() << "SO_PEEK_OFF cannot be set here: " << socket.why_not();
        }
        ASSERT_EQ(::setsockopt(socket.read_end(), SOL_SOCKET, SO_RCVTIMEO, &row.timeout,
                               sizeof row.timeout),
                  0);
        const Outcome outcome =
            run(command(program()), "", {.input = Stream::from(socket.read_end())});
        EXPECT_EQ(outcome.output, program().report_of_nothing);
        EXPECT_EQ(outcome.error, read_error_line(program(), EAGAIN));
        EXPECT_EQ(outcome.exit_status(), 1);
        EXPECT_EQ(socket.peek_offset(), socket.offset());
    }
}

// Under a descriptor limit of 0, a poll of one descriptor fails, with
// EINVAL, every time. Where the peek offset is set, the program waits for
// bytes itself: that wait, also where it waits in slices past a low mark,
// tells the failure and stops, having read nothing.
TEST_P(PeekOffsetInTurn, WaitThatFailsIsToldAndStops) {
    if (const std::string_view why = others_under_the_descriptor_limit(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    // A program linked dynamically, as a distribution builds it, cannot
    // open its libraries under a limit of 0.
    const Outcome starts = run(with_descriptor_limit(0, command(program())), "",
                               {.input = Stream::opened("/dev/null", O_RDONLY)});
    if (starts.exit_status() != 0) {
        GTEST_SKIP() << "the program does not start under a descriptor limit of 0: "
                     << starts.error;
    }
    const std::string text = numbers(1, 13, " ");
    for (const int low_mark : {0, 8}) {
        SCOPED_TRACE(low_mark == 0 ? "a unix stream socket" : "TCP with a low mark of 8");
        SocketPair socket{low_mark == 0 ? socket_pair(SOCK_STREAM) : tcp_connection()};
        if (low_mark != 0) {
            ASSERT_EQ(::setsockopt(socket.read_end(), SOL_SOCKET, SO_RCVLOWAT, &low_mark,
                                   sizeof low_mark),
                      0);
        }
        if (!socket.set_peek_offset(found_peek_offset)) {
            GTEST_SKIP() << "SO_PEEK_OFF cannot be set here: " << std::strerror(errno);
        }
        const pid_t writer = feed_from_a_child(::dup(socket.write_end()), text, 300ms);
        std::vector<std::string> words = with_descriptor_limit(0, command(program()));
        words.insert(words.begin(), {"/usr/bin/timeout", "20"});
        const Outcome outcome = run(words, "", {.input = Stream::from(socket.read_end())});
        EXPECT_EQ(wait_for(writer), 0);
        EXPECT_EQ(outcome.output, program().report_of_nothing);
        EXPECT_EQ(outcome.error, read_error_line(program(), EINVAL));
        EXPECT_EQ(outcome.exit_status(), 1);
        EXPECT_EQ(socket.peek_offset(), found_peek_offset);
        socket.close_write_end();
        EXPECT_EQ(read_to_end(socket.read_end()), text);
    }
}

// A sandbox that refuses the programs' query of SO_PEEK_OFF on their
// standard input, or their takes from it: they tell the refusal, with
// nothing read, and leave the socket as it was, its offset and every byte,
// also where they are killed at the Report.
TEST_P(PeekOffsetInTurn, RefusedPeekOffsetQueryOrTakeIsToldAndLeavesTheSocketAsItWas) {
    if (!built::launcher.empty()) {
        GTEST_SKIP() << "a seccomp filter would act on the emulator";
    }
    const std::string text = numbers(1, 13, " ") + "rest";
    for (const char* refused : {"peek-offset-query", "socket-take"}) {
        for (const int offset : {0, 5}) {
            SCOPED_TRACE(testing::Message() << refused << " refused, offset " << offset);
            PeekOffsetSocket socket{SOCK_STREAM, offset};
            if (!socket.why_not().empty()) {
                GTEST_SKIP() << "SO_PEEK_OFF cannot be set here: " << socket.why_not();
            }
            socket.send(text);
            socket.close_write_end();
            std::vector<std::string> words = command(program());
            words.insert(words.begin(), {std::string{built::refuse_call_path}, refused});
            const Outcome outcome = run(words, "", {.input = Stream::from(socket.read_end())});
            EXPECT_EQ(outcome.output, program().report_of_nothing);
            EXPECT_EQ(outcome.error, read_error_line(program(), EPERM));
            EXPECT_EQ(outcome.exit_status(), 1);
            EXPECT_EQ(socket.peek_offset(), offset);
            // And where the Report meets a pipe with no reader: the offset is
            // put back at the refusal, before the program is killed.
            ConnectedEnds output{Holder::pipe};
            output.close_read_end();
            const Outcome killed = run(words, "",
                                       {.input = Stream::from(socket.read_end()),
                                        .output = Stream::from(output.write_end())});
            EXPECT_EQ(killed.signal(), SIGPIPE);
            EXPECT_EQ(socket.peek_offset(), offset);
            EXPECT_EQ(read_to_end(socket.read_end()), text);
        }
    }
}

}  // namespace
