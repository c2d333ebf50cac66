// What each Windows handle is placed as, by what it is.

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

// A handle that Windows calls a disk's but that cannot seek.
console::HandleType disk_type(console::Handle /*handle*/) {
    return console::HandleType::disk;
}

std::int64_t refused_seek(console::Handle /*handle*/, std::int64_t /*distance*/) {
    errno = EINVAL;
    return -1;
}

[[nodiscard]] const console::WindowsCalls& disk_that_cannot_seek() noexcept {
    static const console::WindowsCalls calls = [] {
        console::WindowsCalls changed = real_calls();
        changed.seek = refused_seek;
        changed.type = disk_type;
        return changed;
    }();
    return calls;
}

// A disk's handle is read as a file only where it seeks: one that does not
// cannot give back what the reads did not use, and is of unknown kind.
TEST(WindowsPlacement, DiskHandleThatCannotSeekIsNoFile) {
    WindowsSource source{WindowsHolder::file, "1 2 3"};
    EXPECT_EQ(console::placement_of(source.handle(), real_calls()).kind, HandleKind::file);
    const console::HandlePlacement placement =
        console::placement_of(source.handle(), disk_that_cannot_seek());
    EXPECT_EQ(placement.kind, HandleKind::byte_by_byte);
    EXPECT_EQ(placement.cannot_leave_because, EINVAL);
}

// What the calls say a handle is: its type, whether it is a console and in
// which mode, a pipe, or a mailslot.
struct SaidToBe {
    console::HandleType type = console::HandleType::unknown;
    int console_mode = -1;  // -1: no console
    bool pipe = false;
    bool mailslot = false;
    bool socket = false;
    int socket_type = -1;  // -1: a type that the system will not tell
};
SaidToBe said;

[[nodiscard]] const console::WindowsCalls& calls_of_what_is_said() noexcept {
    static const console::WindowsCalls calls = [] {
        console::WindowsCalls changed = real_calls();
        changed.type = [](console::Handle /*handle*/) { return said.type; };
        changed.console_mode = [](console::Handle /*handle*/, unsigned long* mode) {
            if (said.console_mode < 0) {
                errno = EBADF;
                return -1;
            }
            *mode = static_cast<unsigned long>(said.console_mode);
            return 0;
        };
        changed.pipe_info = [](console::Handle /*handle*/) {
            errno = EBADF;
            return said.pipe ? 0 : -1;
        };
        changed.mailslot_info = [](console::Handle /*handle*/, unsigned long* next_size) {
            errno = EBADF;
            *next_size = 0;
            return said.mailslot ? 0 : -1;
        };
        changed.socket_type = [](console::Handle /*handle*/, int* type) {
            errno = ENOTSOCK;
            *type = said.socket_type;
            return said.socket && said.socket_type >= 0 ? 0 : -1;
        };
        changed.socket_name = [](console::Handle /*handle*/) {
            errno = ENOTSOCK;
            return said.socket ? 0 : -1;
        };
        return changed;
    }();
    return calls;
}

// Each handle is placed by what it is: a console by its mode, line mode
// alone, a mailslot, a pipe and a socket by their own calls, a socket of
// another type than stream or datagram, and any other pipe, character
// device or unknown handle as of unknown kind, with why.
TEST(WindowsPlacement, EachHandleIsPlacedByWhatItIs) {
    using console::HandleType;
    struct Row {
        const char* name;
        SaidToBe said;
        console::HandlePlacement placement;
    };
    constexpr auto line_mode = static_cast<int>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
    const Row rows[] = {
        {"a console in line mode", {HandleType::character, line_mode}, {HandleKind::line_console}},
        {"a console in line mode without echo",
         {HandleType::character, static_cast<int>(ENABLE_LINE_INPUT)},
         {HandleKind::line_console}},
        {"a console out of line mode", {HandleType::character, 0}, {HandleKind::byte_by_byte}},
        {"another character device", {HandleType::character}, {HandleKind::byte_by_byte, EBADF}},
        {"a mailslot", {HandleType::pipe, -1, false, true}, {HandleKind::mailslot}},
        {"a pipe", {HandleType::pipe, -1, true}, {HandleKind::pipe}},
        {"a stream socket",
         {HandleType::pipe, -1, false, false, true, SOCK_STREAM},
         {HandleKind::stream_socket}},
        {"a datagram socket",
         {HandleType::pipe, -1, false, false, true, SOCK_DGRAM},
         {HandleKind::datagram_socket}},
        {"a raw socket",
         {HandleType::pipe, -1, false, false, true, SOCK_RAW},
         {HandleKind::byte_by_byte, EPROTOTYPE}},
        {"a sequenced-packet socket",
         {HandleType::pipe, -1, false, false, true, SOCK_SEQPACKET},
         {HandleKind::byte_by_byte, EPROTOTYPE}},
        {"a socket whose type is not told",
         {HandleType::pipe, -1, false, false, true},
         {HandleKind::socket_of_unknown_type, ENOTSOCK}},
        {"a pipe's handle that is neither", {HandleType::pipe}, {HandleKind::byte_by_byte, EBADF}},
        {"an unknown handle", {HandleType::unknown}, {HandleKind::byte_by_byte, EIO}},
    };
    WindowsSource pipe{WindowsHolder::anonymous_pipe, "1 2 3"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        said = row.said;
        const console::HandlePlacement placement =
            console::placement_of(pipe.handle(), calls_of_what_is_said());
        EXPECT_EQ(placement.kind, row.placement.kind);
        EXPECT_EQ(placement.cannot_leave_because, row.placement.cannot_leave_because);
    }
    // And as Windows itself says it.
    EXPECT_EQ(console::placement_of(pipe.handle(), real_calls()).kind, HandleKind::pipe);
    const OwnedHandle null_device{CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    ASSERT_NE(null_device.get(), INVALID_HANDLE_VALUE);
    const console::HandlePlacement null_placement =
        console::placement_of(null_device.get(), real_calls());
    EXPECT_EQ(null_placement.kind, HandleKind::byte_by_byte);
    EXPECT_NE(null_placement.cannot_leave_because, 0);
    const Mailslot mailslot{{"1 2"}};
    EXPECT_EQ(console::placement_of(mailslot.read_end(), real_calls()).kind, HandleKind::mailslot);
}

}  // namespace
