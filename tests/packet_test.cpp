// A packet is read whole, however large, or the input says why it cannot
// be; what follows the packet that holds the tenth number stays.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "child_process.hpp"
#include "descriptor_sources.hpp"
#include "descriptor_text.hpp"
#include "faulty_calls.hpp"
#include "next_reader.hpp"
#include "posix/descriptor_input_room.hpp"
#include "programs.hpp"
#include "same_reads.hpp"
#include "test_sockets.hpp"
#include "test_streams.hpp"
#include "test_texts.hpp"
#include "whole_reads.hpp"

namespace {

using console::InputKind;
using console::Placement;
using namespace std::string_view_literals;

[[nodiscard]] std::string padded(std::size_t size, std::string_view tail) {
    return std::string(size - tail.size(), ' ') + std::string{tail};
}

// Packets larger than the window, of two windows and more, are read whole,
// a number across windows included, and the next packet is left: each
// ends in a character that stops the reads. The peek offset, whatever it
// is, is where the take of the packet leaves it once the input has left
// the rest.
TEST(Packet, PacketLargerThanTheWindowIsReadWhole) {
    constexpr std::size_t window = console::Input::look_capacity;
    for (const int type : {SOCK_DGRAM, SOCK_SEQPACKET}) {
        for (const std::string& packet :
             {padded(window + 1, "1 2 3x"), padded(2 * window + 7, "-4 5 6x"),
              std::string(window - 2, ' ') + "12" + std::string(window, '3') + " 7 x",
              padded(3 * window, "8 9 x"), padded(5 * window, "10 11 x")}) {
            for (const int offset : peek_offsets) {
                SCOPED_TRACE(testing::Message()
                             << (type == SOCK_DGRAM ? "datagram" : "packet") << " of "
                             << packet.size() << " bytes, peek offset " << offset);
                const SocketPair packets{type};
                if (!packets.set_peek_offset(offset)) {
                    continue;
                }
                packets.send(packet);
                packets.send("next");
                TestInput input{packets.read_end(), console::placement_of(packets.read_end())};
                const Reads ours = read_with(input, true);
                const Reads model = model_reads(packet);
                expect_same_reads(ours, model);
                EXPECT_EQ(ours.error_number, 0);
                EXPECT_EQ(peek_offset_of(packets.read_end()),
                          offset_after_taking(offset, packet.size()));
                EXPECT_EQ(packets.next_packet(), "next");
            }
        }
    }
}

// Where another reader takes a packet between the input's calls, or a
// look further fails: before the take of a packet that fits the window,
// which finds a larger one in its place, or none, until the writer sends
// another, or an error of the socket's own, as a connected datagram
// socket's ICMP port unreachable; between two windows of a packet; before
// the take of a packet larger than the window.
enum class PacketFault {
    small_one_taken,
    small_one_taken_then_another_sent,
    small_one_taken_with_an_error_pending,
    taken_between_windows,
    look_fails,
    taken_before_take,
};

[[nodiscard]] const char* name_of(PacketFault fault) {
    switch (fault) {
        case PacketFault::small_one_taken:
            return "a packet that fits taken";
        case PacketFault::small_one_taken_then_another_sent:
            return "a packet that fits taken, then another sent";
        case PacketFault::small_one_taken_with_an_error_pending:
            return "a packet that fits taken, with an error pending";
        case PacketFault::taken_between_windows:
            return "taken between windows";
        case PacketFault::look_fails:
            return "a look fails";
        case PacketFault::taken_before_take:
            return "a large packet taken before its take";
    }
    return "?";
}
PacketFault packet_fault = PacketFault::look_fails;
bool packet_fault_to_come = false;
int writer_to_send_again = -1;  // where the other packet is sent from

void another_reader_takes_a_packet(int descriptor) {
    packet_fault_to_come = false;
    char none = 0;
    static_cast<void>(::recv(descriptor, &none, 0, MSG_TRUNC | MSG_DONTWAIT));
}

// The writer sends its other packet once the input looks or waits again
// after the race.
void writer_sends_again() {
    if (!packet_fault_to_come && writer_to_send_again >= 0) {
        static_cast<void>(::send(writer_to_send_again, "4 5 6x", 6, 0));
        writer_to_send_again = -1;
    }
}

ssize_t racing_receive(int descriptor, void* buffer, std::size_t size, int flags) {
    const bool take = (flags & MSG_PEEK) == 0;
    const bool small_one = packet_fault == PacketFault::small_one_taken ||
                           packet_fault == PacketFault::small_one_taken_then_another_sent ||
                           packet_fault == PacketFault::small_one_taken_with_an_error_pending;
    if (take && packet_fault_to_come && small_one == (buffer != nullptr)) {
        another_reader_takes_a_packet(descriptor);
        if (packet_fault == PacketFault::small_one_taken_with_an_error_pending) {
            errno = ECONNREFUSED;
            return -1;
        }
    } else if (!take) {
        writer_sends_again();
    }
    return ::recv(descriptor, buffer, size, flags);
}

int racing_wait(pollfd* descriptors, nfds_t count, int timeout) {
    writer_sends_again();
    return ::poll(descriptors, count, timeout);
}

ssize_t racing_look(int descriptor, msghdr* message, int flags) {
    if (packet_fault_to_come && packet_fault == PacketFault::look_fails) {
        errno = EIO;
        return -1;
    }
    if (packet_fault_to_come && packet_fault == PacketFault::taken_between_windows) {
        another_reader_takes_a_packet(descriptor);
    }
    return ::recvmsg(descriptor, message, flags);
}

// A packet is told lost, or a look fails, told; the reads end with the
// bytes shown; and nothing more is taken, but where the take of a packet
// larger than the window took another packet in its place. A packet of
// just the window's size that takes the place of one taken is no loss, nor
// is the taking of one of just the window's size. An error of the socket's
// own at the take is told, also where another reader took the packet.
// The peek offset, where it is set, is where the input's own takes leave
// it once the input has left the rest: the other reader's, made while it
// was set aside, do not move it.
TEST(Packet, PacketThatAnotherReaderTakesOrALookThatFailsIsTold) {
    console::SystemCalls calls = console::system_calls();
    calls.recv = racing_receive;
    calls.recvmsg = racing_look;
    calls.poll = racing_wait;
    constexpr std::size_t window = console::Input::look_capacity;
    const std::string first = padded(window, "1 2 3 ");
    const std::string larger = first + "4 5";
    const std::string just_the_window = padded(window, "6 7 8x");
    const std::string ten_and_more = "21 22 23 24 25 26 27 28 29 30 31 32x";
    struct Row {
        PacketFault fault;
        std::vector<std::string> packets;
        std::string read;  // what the reads use
        int error_number;
        std::string left;   // the start of the next packet
        std::size_t taken;  // by the input, where another reader took the rest
    };
    const std::vector<Row> rows{
        {PacketFault::small_one_taken,
         {"1 2 3 ", padded(window + 10, "6 7 8"), "next"},
         "",
         EBUSY,
         "next",
         window + 10},
        {PacketFault::small_one_taken,
         {"1 2 3 ", just_the_window, "next"},
         just_the_window,
         0,
         "next",
         window},
        {PacketFault::small_one_taken,
         {just_the_window, ten_and_more, "next"},
         ten_and_more,
         0,
         "next",
         ten_and_more.size()},
        {PacketFault::small_one_taken_with_an_error_pending,
         {"1 2 3 ", ten_and_more},
         "",
         ECONNREFUSED,
         ten_and_more,
         0},
        {PacketFault::small_one_taken_then_another_sent, {"1 2 3 "}, "4 5 6x", 0, "", 6},
        {PacketFault::taken_between_windows, {larger, "next"}, first, EBUSY, "next", 0},
        {PacketFault::look_fails, {larger, "next"}, first, EIO, std::string(64, ' '), 0},
        {PacketFault::taken_before_take, {larger, "next"}, larger, EBUSY, "", 4},
        {PacketFault::taken_before_take, {larger, " 6", " 7 8 9"}, larger, EBUSY, " 7 8 9", 2}};
    for (const Row& row : rows) {
        for (const int offset : {-1, found_peek_offset}) {
            SCOPED_TRACE(testing::Message() << name_of(row.fault) << ", " << row.packets.size()
                                            << " packets, peek offset " << offset);
            SocketPair packets{SOCK_SEQPACKET};
            if (!packets.set_peek_offset(offset)) {
                continue;
            }
            for (const std::string& packet : row.packets) {
                packets.send(packet);
            }
            writer_to_send_again = -1;
            if (row.fault == PacketFault::small_one_taken_then_another_sent) {
                writer_to_send_again = packets.write_end();
            } else {
                packets.close_write_end();
            }
            packet_fault = row.fault;
            packet_fault_to_come = true;
            TestInput input{packets.read_end(), Placement{InputKind::packet_socket}, calls};
            const Reads ours = read_with(input, true);
            const Reads model = model_reads(row.read);
            expect_same_reads(ours, model);
            EXPECT_EQ(ours.error_number, row.error_number);
            EXPECT_EQ(peek_offset_of(packets.read_end()), offset_after_taking(offset, row.taken));
            EXPECT_EQ(packets.next_packet(), row.left);
        }
    }
}

// A packet so large that a look past what was shown would need more
// pieces than the input has: the reads end there, told, and the packet is
// left whole. The calls say that the packet in the socket is that large,
// and show white space for it.
constexpr std::size_t huge_packet =
    console::PacketSocketInput::most_packet_looks * console::Input::look_capacity + 1;

[[nodiscard]] ssize_t as_if_huge(ssize_t count) {
    return count < 0 ? count : static_cast<ssize_t>(huge_packet);
}

TEST(Packet, PacketTooLargeToLookThroughIsToldAndLeft) {
    console::SystemCalls calls = console::system_calls();
    calls.recv = [](int descriptor, void* buffer, std::size_t size, int flags) {
        if (buffer != nullptr) {
            std::memset(buffer, ' ', size);
        }
        std::array<char, 4> some{};
        return as_if_huge(::recv(descriptor, some.data(), some.size(), flags));
    };
    calls.recvmsg = [](int descriptor, msghdr* message, int flags) {
        const iovec& window = message->msg_iov[message->msg_iovlen - 1];
        std::memset(window.iov_base, ' ', window.iov_len);
        std::array<char, 4> some{};
        return as_if_huge(::recv(descriptor, some.data(), some.size(), flags));
    };
    const SocketPair packets{SOCK_SEQPACKET};
    packets.send("1 2 3");
    TestInput input{packets.read_end(), Placement{InputKind::packet_socket}, calls};
    const Reads ours = read_with(input, true);
    EXPECT_EQ(ours.results, model_reads("").results);
    EXPECT_EQ(ours.error_number, EMSGSIZE);
    EXPECT_EQ(packets.next_packet(), "1 2 3");
}

// A pipe in packet mode, as the writer alone may ask for it: with O_DIRECT
// on both ends, or on the writing end only, which the reader cannot see.
enum class PacketPipe : bool { both_ends, writer_only };

[[nodiscard]] const char* name_of(PacketPipe made) {
    return made == PacketPipe::both_ends ? "O_DIRECT on both ends" : "O_DIRECT on the writer";
}

[[nodiscard]] ConnectedEnds packet_pipe(PacketPipe made) {
    std::array<int, 2> ends{-1, -1};
    const int flags = made == PacketPipe::both_ends ? O_CLOEXEC | O_DIRECT : O_CLOEXEC;
    require(::pipe2(ends.data(), flags) == 0, "cannot make a pipe");
    if (made == PacketPipe::writer_only) {
        require(::fcntl(ends[1], F_SETFL, O_DIRECT) == 0, "cannot make a writer packetize");
    }
    return ConnectedEnds{ends};
}

// Writes each number of the text as a packet of its own, and closes.
void write_a_packet_each(ConnectedEnds& ends, std::span<const std::string_view> packets) {
    for (const std::string_view packet : packets) {
        write_all(ends.write_end(), packet);
    }
    ends.close_write_end();
}

constexpr std::array<std::string_view, 11> packets_of_numbers{"1 ", "2 ", "3 ", "4 ",  "5 ",   "6 ",
                                                              "7 ", "8 ", "9 ", "10 ", "11 12"};

// A packet pipe that cannot be looked at, for want of a pipe of its own, is
// read a byte at a time; the first read cuts its packet, which is told, and
// the byte is not read: the packets after it stay whole.
TEST(Packet, PacketPipeReadAByteAtATimeTellsTheCutPacket) {
    for (const PacketPipe made : {PacketPipe::both_ends, PacketPipe::writer_only}) {
        SCOPED_TRACE(name_of(made));
        ConnectedEnds ends = packet_pipe(made);
        write_a_packet_each(ends, packets_of_numbers);
        start_faults(InputKind::pipe, ends.read_end(), {});
        fail_pipes(EMFILE);
        Reads ours;
        {
            TestInput input{ends.read_end(), InputKind::pipe, faulty_calls()};
            ours = read_with(input, true);
        }
        EXPECT_EQ(ours.results, model_reads("").results);
        EXPECT_EQ(ours.error_number, EMFILE);
        EXPECT_EQ(read_to_end(ends.read_end()), "2 3 4 5 6 7 8 9 10 11 12");
    }
}
class PacketInTurn : public ProgramsInTurn {};
INSTANTIATE_TEST_SUITE_P(Programs, PacketInTurn, each_program(), name_of_program);

// A datagram or a sequenced packet is read whole, however large: the rest
// of the one that holds the tenth number goes with it, and the next one is
// left. Where the tenth number ends its packet, the next one shows whether
// it goes on, and goes with it.
TEST_P(PacketInTurn, PacketSocketKeepsThePacketsAfterTheTenthNumber) {
    struct Row {
        std::array<std::string, 3> packets;
        std::string_view report;
    };
    // Packets as large as the window, larger than half of it, and larger
    // than it, two windows and more, keep their tails, where the numbers are.
    const std::string ten_numbers = "1 2 3 4 5 6 7 8 9 10 ";
    const std::vector<Row> rows{
        {{"1 2 3 4 5\n", "6 7 8 9 10 11\n", "12 13\n"}, "10\n9\n8\n"},
        {{"1 2 3 4 5 6 7 8 9 10", "50\n", "12 13\n"}, "1050\n9\n8\n"},
        {{padded(console::Input::look_capacity, ten_numbers), "12 13\n", "14\n"}, "10\n9\n8\n"},
        {{padded(40000, ten_numbers), "12 13\n", "14\n"}, "10\n9\n8\n"},
        {{padded(66021, ten_numbers), "12 13\n", "14\n"}, "10\n9\n8\n"},
        {{padded(150000, ten_numbers), "12 13\n", "14\n"}, "10\n9\n8\n"},
        {{std::string(70000, ' ') + "1 2 3 4 5 6 7 8 9 1" + std::string(70000, '0'), "\n",
          "12 13\n"},
         "2147483647\n9\n8\n"}};
    for (const int type : {SOCK_DGRAM, SOCK_SEQPACKET}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << (type == SOCK_DGRAM ? "datagrams, " : "packets, ")
                                            << row.packets[0].size() << " bytes first");
            const ConnectedEnds ends{socket_pair(type)};
            for (const std::string& packet : row.packets) {
                ASSERT_EQ(::send(ends.write_end(), packet.data(), packet.size(), 0),
                          static_cast<ssize_t>(packet.size()));
            }
            EXPECT_EQ(run_on(ends.read_end()), row.report);
            std::array<char, 64> next{};
            const ssize_t count = ::recv(ends.read_end(), next.data(), next.size(), MSG_DONTWAIT);
            EXPECT_EQ(std::string_view(next.data(),
                                       static_cast<std::size_t>(std::max<ssize_t>(count, 0))),
                      "12 13\n");
        }
    }
}

// A pipe in packet mode drops what a read has no room for; with just the
// two descriptors for a pipe of its own, the programs still leave the rest.
TEST_P(PacketInTurn, PacketPipeWithTwoDescriptorsToSpareKeepsTheRest) {
    if (const std::string_view why = others_under_the_descriptor_limit(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    std::array<int, 2> made{-1, -1};
    ASSERT_EQ(::pipe2(made.data(), O_CLOEXEC | O_DIRECT), 0);
    ConnectedEnds ends{made};
    for (const std::string_view packet :
         {"1 2 3 4 5 6 7 8 9 10 11 12 "sv, "13 14 15 16 17"sv, " 18 19 20 21 "sv, "22 rest"sv}) {
        write_all(ends.write_end(), packet);
    }
    ends.close_write_end();
    for (const std::string_view report : {"10\n9\n8\n"sv, "20\n19\n18\n"sv}) {
        const Outcome outcome = run(with_descriptor_limit(5, command(program())), "",
                                    {.input = Stream::from(ends.read_end())});
        EXPECT_EQ(outcome.output, report);
        EXPECT_EQ(outcome.error, "");
    }
    EXPECT_EQ(read_to_end(ends.read_end()), " 21 22 rest");
}

// With no descriptor to spare, a packet pipe is read a byte at a time: the
// program tells the cut packet, reads nothing of it, and leaves the others.
TEST_P(PacketInTurn, PacketPipeWithNoDescriptorToSpareTellsTheCutPacket) {
    if (const std::string_view why = others_under_the_descriptor_limit(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    for (const PacketPipe made : {PacketPipe::both_ends, PacketPipe::writer_only}) {
        SCOPED_TRACE(name_of(made));
        ConnectedEnds ends = packet_pipe(made);
        write_a_packet_each(ends, packets_of_numbers);
        const Outcome outcome = run(with_descriptor_limit(4, command(program())), "",
                                    {.input = Stream::from(ends.read_end())});
        EXPECT_EQ(outcome.output, program().report_of_nothing);
        EXPECT_EQ(outcome.error, read_error_line(program(), EMFILE));
        EXPECT_EQ(outcome.exit_status(), 1);
        EXPECT_EQ(read_to_end(ends.read_end()), "2 3 4 5 6 7 8 9 10 11 12");
    }
}

}  // namespace
