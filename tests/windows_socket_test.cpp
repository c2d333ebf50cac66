// Sockets read by handle: each type as it allows, another reader between
// the look and the take, empty datagrams, failed receives, and
// non-blocking sockets.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/reader.hpp"
#include "console/value.hpp"
#include "gtest_check_log.hpp"
#include "reader_cases.hpp"
#include "reader_checks.hpp"
#include "same_reads.hpp"
#include "scanf_reference.hpp"
#include "stream_input.hpp"
#include "test_streams.hpp"
#include "whole_reads.hpp"
#include "windows/handle_input_room.hpp"
#include "windows/winsock_calls.hpp"
#include "windows_faulty_calls.hpp"
#include "windows_handles.hpp"
#include "windows_test_input.hpp"

namespace {

using console::HandleInputRoom;
using console::HandleKind;
using console::ReadResult;
using console::Value;

// A stream socket is looked at without taking, and only what the reads use
// is taken; a datagram socket's datagrams are each read whole, and those
// after the last one used stay whole.
TEST(WindowsSocket, SocketsAreReadAsTheirTypeAllows) {
    struct Row {
        int type;
        std::vector<std::string> sent;
        std::vector<Value> values;
        std::vector<std::string> left;
    };
    const Row rows[] = {
        {SOCK_STREAM,
         {"1 2 3 4 5 6 7 8 9 10-50 -60 ", "11 12 rest"},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -50, -60},
         {" 11 12 rest"}},
        {SOCK_DGRAM,
         {"1 2 3 4 5 ", "6 7 8 9 10 11 12 ", "13 14 ", "rest"},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {"13 14 ", "rest"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type == SOCK_STREAM ? "a stream socket" : "a datagram socket");
        LoopbackSockets sockets{row.type};
        for (const std::string& bytes : row.sent) {
            sockets.send(bytes);
        }
        const console::HandlePlacement placement =
            console::placement_of(sockets.read_end(), real_calls());
        EXPECT_EQ(placement.kind, row.type == SOCK_STREAM ? HandleKind::stream_socket
                                                          : HandleKind::datagram_socket);
        Reads ours;
        {
            TestHandleInput input{sockets.read_end(), placement};
            ours = read_with(input, true);
        }
        EXPECT_EQ(ours.values, row.values);
        EXPECT_EQ(ours.error_number, 0);
        sockets.close_write_end();
        EXPECT_EQ(sockets.left(), row.left);
    }
}

// A socket whose type the system will not tell, as Wine's getsockopt will
// not of a socket that the program inherited, is received from a byte at a
// time: a stream's reads read as ever, and the byte after them is lost and
// told; a datagram that one byte would cut is left whole, and told.
TEST(WindowsSocket, SocketOfUnknownTypeCutsNoDatagram) {
    constexpr int why = ENOTSOCK;
    {
        SCOPED_TRACE("a stream socket");
        LoopbackSockets sockets{SOCK_STREAM};
        sockets.send("1 2 3 4 5 6 7 8 9 10 11 12-13 rest");
        Reads ours;
        {
            TestHandleInput input{sockets.read_end(), {HandleKind::socket_of_unknown_type, why}};
            ours = read_with(input, true);
        }
        EXPECT_EQ(ours.values, model_reads("1 2 3 4 5 6 7 8 9 10 11 12").values);
        EXPECT_EQ(ours.error_number, why);
        sockets.close_write_end();
        EXPECT_EQ(sockets.left(), (std::vector<std::string>{"13 rest"}));
    }
    {
        SCOPED_TRACE("a datagram socket");
        LoopbackSockets sockets{SOCK_DGRAM};
        sockets.send("1");
        sockets.send("2 3");
        Reads ours;
        {
            TestHandleInput input{sockets.read_end(), {HandleKind::socket_of_unknown_type, why}};
            ours = read_with(input, true);
        }
        EXPECT_EQ(ours.values, model_reads("1").values);
        EXPECT_EQ(ours.error_number, why);
        EXPECT_EQ(sockets.left(), (std::vector<std::string>{"2 3"}));
    }
}

// Another reader takes a byte from a stream socket between the look and
// the take: as with a pipe, the input tells it and takes nothing more.
bool steal_before_the_take = false;

[[nodiscard]] const console::WindowsCalls& calls_with_a_socket_thief() noexcept {
    static const console::WindowsCalls calls = [] {
        console::WindowsCalls changed = real_calls();
        changed.socket_peek = [](console::Handle handle, void* buffer, std::size_t size) {
            // A look fills the window; a take first looks at only what it takes.
            if (steal_before_the_take && size < console::Input::look_capacity) {
                steal_before_the_take = false;
                char stolen = 0;
                static_cast<void>(real_calls().socket_take(handle, &stolen, 1));
            }
            return real_calls().socket_peek(handle, buffer, size);
        };
        return changed;
    }();
    return calls;
}

TEST(WindowsSocket, AnotherReaderOfAStreamSocketBetweenLookAndTakeIsTold) {
    const std::string text = "1 2 3 4 5 6 7 8 9 10 11 12";
    LoopbackSockets sockets{SOCK_STREAM};
    sockets.send(text);
    sockets.close_write_end();
    steal_before_the_take = true;
    {
        TestHandleInput input{sockets.read_end(), HandleKind::stream_socket,
                              calls_with_a_socket_thief()};
        console::ValueReader reader{input, 10};
        for (int read = 0; read < 10; ++read) {
            Value value = untouched;
            static_cast<void>(reader.read(value));
        }
        reader.leave_rest();
        EXPECT_FALSE(steal_before_the_take) << "the input took without looking first";
        EXPECT_EQ(reader.error_number(), EBUSY);
    }
    EXPECT_EQ(sockets.left(), (std::vector<std::string>{text.substr(1)}));
}

// An empty datagram ends the input, as on Linux, with no error: a datagram
// socket's takes it, as the reader's; a socket of unknown type leaves it,
// for the next reader, since it only looks at a datagram that it would cut.
TEST(WindowsSocket, EmptyDatagramEndsTheInput) {
    struct Row {
        console::HandlePlacement placement;
        std::vector<std::string> sent;
        std::string_view read;
        std::vector<std::string> left;
    };
    const Row rows[] = {
        {{HandleKind::datagram_socket}, {"1 2 3", "", "4 5 6"}, "1 2 3", {"4 5 6"}},
        {{HandleKind::socket_of_unknown_type, ENOTSOCK}, {"1", " ", "", "2"}, "1", {"", "2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(name_of(row.placement));
        LoopbackSockets sockets{SOCK_DGRAM};
        for (const std::string& datagram : row.sent) {
            sockets.send(datagram);
        }
        Reads ours;
        {
            TestHandleInput input{sockets.read_end(), row.placement};
            ours = read_with(input, true);
        }
        EXPECT_EQ(ours.values, model_reads(row.read).values);
        EXPECT_EQ(ours.error_number, 0);
        EXPECT_EQ(sockets.left(), row.left);
    }
}

// Which of a socket's receives fail, with what, and how often.
struct FailingReceives {
    bool peeks = false;
    bool takes = false;
    int error_number = 0;
    int left = 0;  // failures still to come
};
FailingReceives failing;

[[nodiscard]] long fail_or(long (*receive)(console::Handle, void*, std::size_t), bool fails,
                           console::Handle handle, void* buffer, std::size_t size) {
    if (fails && failing.left > 0) {
        --failing.left;
        errno = failing.error_number;
        return -1;
    }
    return receive(handle, buffer, size);
}

[[nodiscard]] const console::WindowsCalls& calls_whose_receives_fail() noexcept {
    static const console::WindowsCalls calls = [] {
        console::WindowsCalls changed = real_calls();
        changed.socket_peek = [](console::Handle handle, void* buffer, std::size_t size) {
            return fail_or(real_calls().socket_peek, failing.peeks, handle, buffer, size);
        };
        changed.socket_take = [](console::Handle handle, void* buffer, std::size_t size) {
            return fail_or(real_calls().socket_take, failing.takes, handle, buffer, size);
        };
        changed.pause = [] {};
        return changed;
    }();
    return calls;
}

// A receive that fails, a look or a take, on each kind of socket, is told
// with its errno, and nothing more is received: a datagram socket's error
// that comes after a look, such as a reset, too. A look, or a datagram's
// take, that was cut short (EINTR) or found a non-blocking socket empty
// (EAGAIN) is made again, and the reads read as ever.
TEST(WindowsSocket, FailedReceiveIsToldAsWhatItIs) {
    constexpr std::string_view text = "1 2 3 4 5 6 7 8 9 10 11 12 x";
    const console::HandlePlacement placements[] = {{HandleKind::stream_socket},
                                                   {HandleKind::datagram_socket},
                                                   {HandleKind::socket_of_unknown_type, ENOTSOCK}};
    for (const console::HandlePlacement& placement : placements) {
        for (const bool peeks : {true, false}) {
            for (const int why : {ECONNRESET, ECONNABORTED, ETIMEDOUT, EINTR, EAGAIN}) {
                SCOPED_TRACE(testing::Message()
                             << name_of(placement) << ", " << (peeks ? "a look" : "a take")
                             << " fails with " << why);
                const bool retried = why == EINTR || why == EAGAIN;
                if (retried && !peeks && placement.kind == HandleKind::stream_socket) {
                    continue;  // a stream's take follows a check of what it holds
                }
                LoopbackSockets sockets{
                    placement.kind == HandleKind::datagram_socket ? SOCK_DGRAM : SOCK_STREAM};
                sockets.send(text);
                failing = {peeks, !peeks, why, retried ? 1 : 1000};
                Reads ours;
                {
                    TestHandleInput input{sockets.read_end(), placement,
                                          calls_whose_receives_fail()};
                    ours = read_with(input, true);
                }
                EXPECT_EQ(failing.left, retried ? 0 : 999) << "received after the failure";
                if (retried) {
                    // A socket of unknown type loses the byte after the reads.
                    EXPECT_EQ(ours.values, model_reads(text).values);
                    EXPECT_EQ(ours.error_number, placement.cannot_leave_because);
                } else {
                    EXPECT_EQ(ours.error_number, why);
                }
            }
        }
    }
}

// A non-blocking socket that holds nothing yet: Winsock says so, and the
// input pauses and looks again until the bytes come, which here they do
// at its first pause.
LoopbackSockets* sent_at_the_first_pause = nullptr;
std::string_view sent_then;
int pauses_made = 0;

TEST(WindowsSocket, EmptyNonBlockingSocketIsWaitedOnWithPauses) {
    constexpr std::string_view text = "1 2 3 4 5 6 7 8 9 10 11 12 x";
    console::WindowsCalls calls = real_calls();
    calls.pause = [] {
        if (pauses_made++ == 0) {
            sent_at_the_first_pause->send(sent_then);
            sent_at_the_first_pause->close_write_end();
        }
    };
    for (const console::HandlePlacement placement :
         {console::HandlePlacement{HandleKind::stream_socket},
          console::HandlePlacement{HandleKind::socket_of_unknown_type, ENOTSOCK}}) {
        SCOPED_TRACE(name_of(placement));
        LoopbackSockets sockets{SOCK_STREAM};
        u_long made_non_blocking = 1;
        ASSERT_EQ(ioctlsocket(reinterpret_cast<SOCKET>(sockets.read_end()),  // NOLINT
                              static_cast<long>(FIONBIO), &made_non_blocking),
                  0);
        // cppcheck-suppress danglingLifetime ; let go of below, before the sockets go
        sent_at_the_first_pause = &sockets;
        sent_then = text;
        pauses_made = 0;
        Reads ours;
        {
            TestHandleInput input{sockets.read_end(), placement, calls};
            ours = read_with(input, true);
        }
        sent_at_the_first_pause = nullptr;
        EXPECT_GT(pauses_made, 0);
        EXPECT_EQ(ours.values, model_reads(text).values);
        // A socket of unknown type loses the byte after the reads.
        EXPECT_EQ(ours.error_number, placement.cannot_leave_because);
    }
}

}  // namespace
