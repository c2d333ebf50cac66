// Each descriptor is placed by what it is, never by which call failed; an
// input of unknown kind loses no byte untold; and a packet is read whole,
// however large, or the input says why it cannot be.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "descriptor_sources.hpp"
#include "descriptor_text.hpp"
#include "posix/descriptor_input.hpp"
#include "whole_reads.hpp"

namespace {

using console::InputKind;
using console::Placement;

// A socket pair of this type, closed with it, with room for large packets.
class SocketPair : public ConnectedEnds {
  public:
    explicit SocketPair(int type) : ConnectedEnds{socket_pair(type)} {
        const int room = 1 << 20;
        static_cast<void>(::setsockopt(write_end(), SOL_SOCKET, SO_SNDBUF, &room, sizeof room));
    }

    void send(std::string_view packet) const {
        ASSERT_EQ(::send(write_end(), packet.data(), packet.size(), 0),
                  static_cast<ssize_t>(packet.size()));
    }

    // Sets SO_PEEK_OFF, unless offset is -1, its default; false where the
    // option cannot be set here, as where an emulator does not pass it on.
    [[nodiscard]] bool set_peek_offset(int offset) const {
        return offset == -1 ||
               ::setsockopt(read_end(), SOL_SOCKET, SO_PEEK_OFF, &offset, sizeof offset) == 0;
    }

    // Every packet that the socket holds, in turn, empty ones included.
    [[nodiscard]] std::vector<std::string> packets_left() const {
        std::vector<std::string> left;
        std::array<char, 64> packet{};
        for (ssize_t count = 0;
             (count = ::recv(read_end(), packet.data(), packet.size(), MSG_DONTWAIT)) >= 0;) {
            left.emplace_back(packet.data(), static_cast<std::size_t>(count));
        }
        return left;
    }

    // The next packet, or "" where none is there.
    [[nodiscard]] std::string next_packet() const {
        std::array<char, 64> packet{};
        const ssize_t count = ::recv(read_end(), packet.data(), packet.size(), MSG_DONTWAIT);
        return {packet.data(), static_cast<std::size_t>(std::max<ssize_t>(count, 0))};
    }
};

[[nodiscard]] int peek_offset_of(int descriptor) {
    int offset = -1;
    socklen_t size = sizeof offset;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_PEEK_OFF, &offset, &size) == 0 ? offset : -2;
}

// Peek offsets that a socket may have: none, the default; 0, which a peek
// moves as any other; and one further on.
constexpr int found_peek_offset = 3;
constexpr std::array peek_offsets{-1, 0, found_peek_offset};

[[nodiscard]] bool same_placement(const Placement& ours, const Placement& expected) {
    return ours.kind == expected.kind && ours.unknown_because == expected.unknown_because;
}

TEST(InputPlacement, EachDescriptorIsPlacedByWhatItIs) {
    const Placement unknown_device{InputKind::byte_by_byte, ENOTTY};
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
    EXPECT_TRUE(same_placement(console::placement_of(-1), {InputKind::byte_by_byte, EBADF}));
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
    console::SystemCalls fstat_refused = console::system_calls();
    fstat_refused.fstat = [](int, struct stat*) {
        errno = EPERM;
        return -1;
    };
    console::SystemCalls lseek_refused = console::system_calls();
    lseek_refused.lseek = [](int, off_t, int) -> off_t {
        errno = EPERM;
        return -1;
    };
    console::SystemCalls getsockopt_refused = console::system_calls();
    getsockopt_refused.getsockopt = [](int, int, int, void*, socklen_t*) {
        errno = EPERM;
        return -1;
    };
    const Reads model = model_reads(text);
    for (const Row& row :
         {Row{"fstat", Holder::pipe, fstat_refused}, Row{"lseek", Holder::file, lseek_refused},
          Row{"getsockopt", Holder::stream_socket, getsockopt_refused}}) {
        for (const bool told : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.call << " refused on a " << name_of(row.holder)
                                            << (told ? ", told the reads" : ""));
            const DescriptorSource source{row.holder, text};
            const Placement placement = console::placement_of(source.descriptor(), row.calls);
            EXPECT_TRUE(same_placement(placement, {InputKind::byte_by_byte, EPERM}));
            TestInput input{source.descriptor(), placement, row.calls};
            Reads ours = read_with(input, told);
            ours.rest = read_to_end(source.descriptor());
            EXPECT_EQ(ours.results, model.results);
            EXPECT_EQ(ours.values, model.values);
            EXPECT_EQ(ours.error_number, EPERM);
            EXPECT_EQ(ours.rest, model.rest.substr(1));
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
        TestInput input{packets.read_end(), Placement{InputKind::byte_by_byte, EPERM}};
        const Reads ours = read_with(input);
        const Reads model = model_reads("1 2");
        EXPECT_EQ(ours.results, model.results);
        EXPECT_EQ(ours.values, model.values);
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
    console::SystemCalls calls = console::system_calls();
    calls.poll = wait_for_the_late_writer;
    const SocketPair packets{SOCK_SEQPACKET};
    ASSERT_EQ(::fcntl(packets.read_end(), F_SETFL, O_NONBLOCK), 0);
    late_writer = packets.write_end();
    TestInput input{packets.read_end(), Placement{InputKind::byte_by_byte, EPERM}, calls};
    const Reads ours = read_with(input);
    EXPECT_EQ(late_writer, -1) << "the input did not wait";
    const Reads model = model_reads("");
    EXPECT_EQ(ours.results, model.results);
    EXPECT_EQ(ours.error_number, EPERM);
    EXPECT_EQ(packets.next_packet(), "1 2 3 4");
}

[[nodiscard]] std::string padded(std::size_t size, std::string_view tail) {
    return std::string(size - tail.size(), ' ') + std::string{tail};
}

// Packets larger than the window, of two windows and more, are read whole,
// a number across windows included, and the next packet is left: each
// ends in a character that stops the reads. The peek offset, whatever it
// is, is as found once the input has left the rest.
TEST(PacketInput, PacketLargerThanTheWindowIsReadWhole) {
    constexpr std::size_t window = console::Input::window_size;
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
                EXPECT_EQ(ours.results, model.results);
                EXPECT_EQ(ours.values, model.values);
                EXPECT_EQ(ours.error_number, 0);
                EXPECT_EQ(peek_offset_of(packets.read_end()), offset);
                EXPECT_EQ(packets.next_packet(), "next");
            }
        }
    }
}

// Where another reader takes a packet between the input's calls, or a
// look further fails: before the take of a packet that fits the window,
// which finds a larger one in its place, or none, until the writer sends
// another; between two windows of a packet; before the take of a packet
// larger than the window.
enum class PacketFault {
    small_one_taken,
    small_one_taken_then_another_sent,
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
                           packet_fault == PacketFault::small_one_taken_then_another_sent;
    if (take && packet_fault_to_come && small_one == (buffer != nullptr)) {
        another_reader_takes_a_packet(descriptor);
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
// just the window's size that takes the place of one taken is no loss.
// The peek offset, where it is set, is as found once the input has left
// the rest.
TEST(PacketInput, PacketThatAnotherReaderTakesOrALookThatFailsIsTold) {
    console::SystemCalls calls = console::system_calls();
    calls.recv = racing_receive;
    calls.recvmsg = racing_look;
    calls.poll = racing_wait;
    constexpr std::size_t window = console::Input::window_size;
    const std::string first = padded(window, "1 2 3 ");
    const std::string larger = first + "4 5";
    const std::string just_the_window = padded(window, "6 7 8x");
    struct Row {
        PacketFault fault;
        std::vector<std::string> packets;
        std::string read;  // what the reads use
        int error_number;
        std::string left;  // the start of the next packet
    };
    const std::vector<Row> rows{
        {PacketFault::small_one_taken,
         {"1 2 3 ", padded(window + 10, "6 7 8"), "next"},
         "",
         EBUSY,
         "next"},
        {PacketFault::small_one_taken,
         {"1 2 3 ", just_the_window, "next"},
         just_the_window,
         0,
         "next"},
        {PacketFault::small_one_taken_then_another_sent, {"1 2 3 "}, "4 5 6x", 0, ""},
        {PacketFault::taken_between_windows, {larger, "next"}, first, EBUSY, "next"},
        {PacketFault::look_fails, {larger, "next"}, first, EIO, std::string(64, ' ')},
        {PacketFault::taken_before_take, {larger, "next"}, larger, EBUSY, ""},
        {PacketFault::taken_before_take, {larger, " 6", " 7 8 9"}, larger, EBUSY, " 7 8 9"}};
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
            EXPECT_EQ(ours.results, model.results);
            EXPECT_EQ(ours.values, model.values);
            EXPECT_EQ(ours.error_number, row.error_number);
            EXPECT_EQ(peek_offset_of(packets.read_end()), offset);
            EXPECT_EQ(packets.next_packet(), row.left);
        }
    }
}

// A packet so large that a look past what was shown would need more
// pieces than the input has: the reads end there, told, and the packet is
// left whole. The calls say that the packet in the socket is that large,
// and show white space for it.
constexpr std::size_t huge_packet =
    console::PacketSocketInput::most_packet_windows * console::Input::window_size + 1;

[[nodiscard]] ssize_t as_if_huge(ssize_t count) {
    return count < 0 ? count : static_cast<ssize_t>(huge_packet);
}

TEST(PacketInput, PacketTooLargeToLookThroughIsToldAndLeft) {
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
    watch.aside_at_a_wait =
        watch.aside_at_a_wait || peek_offset_of(descriptor) != found_peek_offset;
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
    for (const bool another_reader_first : {false, true}) {
        for (const bool told : {false, true}) {
            for (const bool times_out : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << (another_reader_first ? "another reader first, " : "")
                             << (told ? "told the reads, " : "")
                             << (times_out ? "a timeout" : "the writer's end"));
                SocketPair socket{SOCK_STREAM};
                if (::setsockopt(socket.read_end(), SOL_SOCKET, SO_PEEK_OFF, &found_peek_offset,
                                 sizeof found_peek_offset) != 0) {
                    GTEST_SKIP() << "SO_PEEK_OFF cannot be set here: " << std::strerror(errno);
                }
                const timeval timeout{0, 100000};
                ASSERT_EQ(::setsockopt(socket.read_end(), SOL_SOCKET, SO_RCVTIMEO, &timeout,
                                       sizeof timeout),
                          0);
                watch = PeekOffsetWatch{.another_reader_first = another_reader_first};
                socket.send("1 2 3 ");
                if (!times_out) {
                    socket.close_write_end();
                }
                TestInput input{socket.read_end(), Placement{InputKind::stream_socket}, calls};
                const Reads ours = read_with(input, told);
                const Reads model = model_reads(another_reader_first ? "" : "1 2 3 ");
                EXPECT_EQ(ours.results, model.results);
                EXPECT_EQ(ours.values, model.values);
                EXPECT_EQ(ours.error_number, times_out ? EAGAIN : 0);
                EXPECT_GT(watch.polls, 0);
                EXPECT_FALSE(watch.aside_at_a_wait);
                EXPECT_EQ(peek_offset_of(socket.read_end()), found_peek_offset);
            }
        }
    }
}

// Another reader empties the socket after a wait found bytes, and the
// writer is still there: the input waits again, for what the writer sends
// next, as a look that waits would.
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
    for (const bool told : {false, true}) {
        SCOPED_TRACE(told ? "told the reads" : "not told the reads");
        SocketPair socket{SOCK_STREAM};
        if (!socket.set_peek_offset(found_peek_offset)) {
            GTEST_SKIP() << "SO_PEEK_OFF cannot be set here: " << std::strerror(errno);
        }
        socket.send("31 32 ");
        emptied = {true, socket.hand_on_writer(), then_written};
        TestInput input{socket.read_end(), Placement{InputKind::stream_socket}, calls};
        const Reads ours = read_with(input, told);
        const Reads model = model_reads(then_written);
        EXPECT_EQ(ours.results, model.results);
        EXPECT_EQ(ours.values, model.values);
        EXPECT_EQ(ours.error_number, 0);
        EXPECT_EQ(peek_offset_of(socket.read_end()), found_peek_offset);
        if (emptied.writer >= 0) {
            static_cast<void>(::close(std::exchange(emptied.writer, -1)));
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
            EXPECT_EQ(ours.results, model.results);
            EXPECT_EQ(ours.values, model.values);
            EXPECT_EQ(ours.error_number, EAGAIN);
            EXPECT_FALSE(timed.waited_without_end);
            EXPECT_EQ(peek_offset_of(socket.read_end()), found_peek_offset);
        }
    }
}

}  // namespace
