// Each descriptor is placed by what it is, never by which call failed, and
// an input of unknown kind loses no byte untold: read by an input of the
// tests' own, and as the programs' standard input.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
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
#include <utility>
#include <vector>

#include "child_process.hpp"
#include "descriptor_sources.hpp"
#include "descriptor_text.hpp"
#include "next_reader.hpp"
#include "one_call_replaced.hpp"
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

[[nodiscard]] bool same_placement(const Placement& ours, const Placement& expected) {
    return ours.kind == expected.kind && ours.cannot_leave_because == expected.cannot_leave_because;
}

TEST(InputPlacement, EachDescriptorIsPlacedByWhatItIs) {
    const Placement unknown_device{InputKind::unknown, ENOTTY};
    const DescriptorSource file{Holder::file, "1"};
    EXPECT_TRUE(same_placement(console::placement_of(file.descriptor()), {InputKind::file}));
    const DescriptorSource pipe{Holder::pipe, "1"};
    EXPECT_TRUE(same_placement(console::placement_of(pipe.descriptor()), {InputKind::pipe}));
    const DescriptorSource fifo{Holder::fifo, "1"};
    EXPECT_TRUE(same_placement(console::placement_of(fifo.descriptor()), {InputKind::pipe}));
    const SocketPair stream{SOCK_STREAM};
    EXPECT_TRUE(
        same_placement(console::placement_of(stream.read_end()), {InputKind::stream_socket}));
    for (const int type : {SOCK_DGRAM, SOCK_SEQPACKET}) {
        const SocketPair packets{type};
        EXPECT_TRUE(
            same_placement(console::placement_of(packets.read_end()), {InputKind::packet_socket}));
    }
    // These seek without moving, and are no files.
    const int counter = ::eventfd(0, EFD_CLOEXEC);
    EXPECT_TRUE(same_placement(console::placement_of(counter), unknown_device));
    static_cast<void>(::close(counter));
    const int device = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_TRUE(same_placement(console::placement_of(device), unknown_device));
    static_cast<void>(::close(device));
    EXPECT_TRUE(same_placement(console::placement_of(-1), {InputKind::unknown, EBADF}));
}

constexpr std::string_view text = "1 2 3 4 5 6 7 8 9 10 11 12 13 rest";

// An input whose kind a refused call hides is read a byte at a time: the
// reads read as ever, and the one byte that they read and did not use is
// told, with the refusal's errno.
TEST(InputPlacement, RefusedCallLeavesTheKindUnknownAndTellsTheLoss) {
    struct Row {
        const char* call;
        Holder holder;
        console::SystemCalls calls;
    };
    const console::SystemCalls fstat_refused = with_call_replaced(
        console::system_calls(), &console::SystemCalls::fstat, [](int, struct stat*) {
            errno = EPERM;
            return -1;
        });
    const console::SystemCalls lseek_refused = with_call_replaced(
        console::system_calls(), &console::SystemCalls::lseek, [](int, off_t, int) -> off_t {
            errno = EPERM;
            return -1;
        });
    const console::SystemCalls getsockopt_refused =
        with_call_replaced(console::system_calls(), &console::SystemCalls::getsockopt,
                           [](int, int, int, void*, socklen_t*) {
                               errno = EPERM;
                               return -1;
                           });
    const Reads model = model_reads(text);
    for (const Row& row :
         {Row{"fstat", Holder::pipe, fstat_refused}, Row{"lseek", Holder::file, lseek_refused},
          Row{"getsockopt", Holder::stream_socket, getsockopt_refused}}) {
        for (const bool told : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.call << " refused on a " << name_of(row.holder)
                                            << (told ? ", told the reads" : ""));
            const DescriptorSource source{row.holder, text};
            Placement placement = console::placement_of(source.descriptor(), row.calls);
            EXPECT_TRUE(same_placement(placement, {InputKind::unknown, EPERM}));
            TestInput input{source.descriptor(), std::move(placement), row.calls};
            Reads ours = read_with(input, told);
            ours.rest = read_to_end(source.descriptor());
            expect_one_byte_lost_and_told(ours, ours.rest, model, EPERM);
        }
    }
}

// A packet socket of unknown kind is received from a byte at a time, each
// byte looked at first: packets of one byte are read, and the first packet
// that a receive would cut is left whole, told, and the reads end there. An
// empty datagram ends the reads, as a read of nothing ends a stream, and is
// left for the next reader with the datagrams after it.
TEST(InputPlacement, PacketThatAnInputOfUnknownKindWouldCutIsLeftAndTold) {
    struct Row {
        int type;
        std::vector<std::string> packets;
        int error_number;
        std::vector<std::string> left;
    };
    for (const Row& row :
         {Row{SOCK_SEQPACKET, {"1", " ", "2", " 3 4", "rest"}, EPERM, {" 3 4", "rest"}},
          Row{SOCK_DGRAM, {"1", " ", "2", "", "3"}, 0, {"", "3"}}}) {
        SCOPED_TRACE(row.type == SOCK_DGRAM ? "datagrams" : "sequenced packets");
        const SocketPair packets{row.type};
        for (const std::string& packet : row.packets) {
            packets.send(packet);
        }
        TestInput input{packets.read_end(), Placement{InputKind::unknown, EPERM}};
        const Reads ours = read_with(input);
        const Reads model = model_reads("1 2");
        expect_same_reads(ours, model);
        EXPECT_EQ(ours.error_number, row.error_number);
        EXPECT_EQ(packets.packets_left(), row.left);
    }
}

// The writer of a non-blocking socket, which sends its packet once the input
// waits.
int late_writer = -1;

int wait_for_the_late_writer(pollfd* descriptors, nfds_t count, int timeout) {
    if (late_writer >= 0) {
        static_cast<void>(::send(late_writer, "1 2 3 4", 7, 0));
        static_cast<void>(::shutdown(std::exchange(late_writer, -1), SHUT_WR));
    }
    return ::poll(descriptors, count, timeout);
}

// A non-blocking packet socket of unknown kind whose writer comes late is
// waited for as a blocking one would be, and the packet that then comes,
// which a receive would cut, is left whole, and told.
TEST(InputPlacement, LatePacketThatAnInputOfUnknownKindWouldCutIsLeftAndTold) {
    const console::SystemCalls calls = with_call_replaced(
        console::system_calls(), &console::SystemCalls::poll, wait_for_the_late_writer);
    const SocketPair packets{SOCK_SEQPACKET};
    ASSERT_EQ(::fcntl(packets.read_end(), F_SETFL, O_NONBLOCK), 0);
    late_writer = packets.write_end();
    TestInput input{packets.read_end(), Placement{InputKind::unknown, EPERM}, calls};
    const Reads ours = read_with(input);
    EXPECT_EQ(late_writer, -1) << "the input did not wait";
    const Reads model = model_reads("");
    EXPECT_EQ(ours.results, model.results);
    EXPECT_EQ(ours.error_number, EPERM);
    EXPECT_EQ(packets.next_packet(), "1 2 3 4");
}
class InputPlacementInTurn : public ProgramsInTurn {};
INSTANTIATE_TEST_SUITE_P(Programs, InputPlacementInTurn, each_program(), name_of_program);

// What is none of the kinds that can leave the rest is read a byte at a
// time, and what that loses is told. An eventfd gives only whole counters:
// the read fails, told, and the counter stays. A device that seeks without
// being a file loses the byte that stopped the reads, told.
TEST_P(InputPlacementInTurn, InputOfUnknownKindLosesNothingUntold) {
    const int counter = ::eventfd(49, EFD_CLOEXEC);
    ASSERT_GE(counter, 0);
    const Outcome from_a_counter = run(command(program()), "", {.input = Stream::from(counter)});
    EXPECT_EQ(from_a_counter.output, program().report_of_nothing);
    EXPECT_EQ(from_a_counter.error, read_error_line(program(), EINVAL));
    EXPECT_EQ(from_a_counter.exit_status(), 1);
    eventfd_t value = 0;
    EXPECT_EQ(::eventfd_read(counter, &value), 0);
    EXPECT_EQ(value, 49U);
    static_cast<void>(::close(counter));

    const Outcome from_a_device =
        run(command(program()), "", {.input = Stream::opened("/dev/zero", O_RDONLY)});
    EXPECT_EQ(from_a_device.output, program().report_of_nothing);
    EXPECT_EQ(from_a_device.error, read_error_line(program(), ENOTTY));
    EXPECT_EQ(from_a_device.exit_status(), 1);

    const Outcome from_nothing =
        run(command(program()), "", {.input = Stream::opened("/dev/null", O_RDONLY)});
    EXPECT_EQ(from_nothing.output, program().report_of_nothing);
    EXPECT_EQ(from_nothing.error, "");
    EXPECT_EQ(from_nothing.exit_status(), 0);
}

// A sandbox may refuse the calls that tell what standard input is. The
// input is then of unknown kind, whatever it is: it is read a byte at a
// time, and the loss of the byte after the tenth number is told, with the
// refusal's errno.
TEST_P(InputPlacementInTurn, InputThatASandboxKeepsUnknownTellsItsLoss) {
    if (!built::launcher.empty()) {
        GTEST_SKIP() << "a seccomp filter would act on the emulator";
    }
    struct Row {
        const char* call;
        Holder holder;
    };
    for (const Row& row : {Row{"fstat", Holder::pipe}, Row{"lseek", Holder::file},
                           Row{"getsockopt", Holder::stream_socket}}) {
        SCOPED_TRACE(testing::Message() << row.call << " refused on a " << name_of(row.holder));
        DescriptorSource stream{row.holder, numbers(1, 13, " ") + "rest", fed_by_a_child};
        std::vector<std::string> words = command(program());
        words.insert(words.begin(), {std::string{built::refuse_call_path}, row.call});
        const Outcome outcome = run(words, "", {.input = Stream::from(stream.descriptor())});
        EXPECT_EQ(outcome.output, "10\n9\n8\n");
        EXPECT_EQ(outcome.error, read_error_line(program(), EPERM));
        EXPECT_EQ(outcome.exit_status(), 1);
        EXPECT_EQ(rest_of(stream), "11 12 13 rest");
    }
}

}  // namespace
