// The errno that each Windows and Winsock error is told as.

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

// Each Windows error that means the same whichever call returns it, and
// those that a failed read gives a meaning of its own, such as another
// reader that took a mailslot's message between its size and its read, so
// that the next, too large, stays: the input tells the C library's errno
// for it.
unsigned long read_fails_with = 0;

[[nodiscard]] const console::WindowsCalls& calls_whose_reads_fail() noexcept {
    static const console::WindowsCalls calls = [] {
        console::WindowsCalls changed = real_calls();
        changed.read = [](console::Handle /*handle*/, void* /*buffer*/,
                          std::size_t /*size*/) -> long {
            errno = console::error_number_of_read(read_fails_with);
            return -1;
        };
        return changed;
    }();
    return calls;
}

TEST(WindowsCalls, EachErrorIsToldAsWhatItMeans) {
    struct Row {
        unsigned long windows_error;
        int error_number;
    };
    for (const Row& row : {Row{ERROR_INVALID_HANDLE, EBADF}, Row{ERROR_ACCESS_DENIED, EACCES},
                           Row{ERROR_LOCK_VIOLATION, EACCES}, Row{ERROR_BROKEN_PIPE, EPIPE},
                           Row{ERROR_DISK_FULL, ENOSPC}, Row{ERROR_HANDLE_DISK_FULL, ENOSPC},
                           Row{ERROR_NOT_ENOUGH_MEMORY, ENOMEM}, Row{ERROR_OUTOFMEMORY, ENOMEM},
                           Row{ERROR_INVALID_PARAMETER, EINVAL}, Row{ERROR_NEGATIVE_SEEK, EINVAL},
                           Row{ERROR_NOT_SUPPORTED, ENOSYS}, Row{ERROR_INVALID_FUNCTION, ENOSYS},
                           Row{ERROR_INSUFFICIENT_BUFFER, EMSGSIZE}, Row{ERROR_GEN_FAILURE, EIO}}) {
        SCOPED_TRACE(row.windows_error);
        read_fails_with = row.windows_error;
        WindowsSource source{WindowsHolder::file, "1 2 3"};
        TestHandleInput input{source.handle(), HandleKind::file, calls_whose_reads_fail()};
        const Reads ours = read_with(input, true);
        // A broken pipe is a pipe's end, not a failure.
        EXPECT_EQ(ours.error_number, row.error_number == EPIPE ? 0 : row.error_number);
    }
    // And as Windows itself returns one: a read from a handle opened only
    // for writing is refused.
    const TemporaryFile file{"1 2 3"};
    const OwnedHandle write_only{CreateFileA(file.path().c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                             nullptr)};
    std::array<char, 4> bytes{};
    errno = 0;
    EXPECT_EQ(real_calls().read(write_only.get(), bytes.data(), bytes.size()), -1);
    EXPECT_EQ(errno, EACCES);
}

// Winsock's errors, each as what the call that returned it says: the input
// tells a reset, an abort and a timeout by name, and makes a call again
// that was cut short or found a non-blocking socket empty.
TEST(WindowsCalls, EachWinsockErrorIsToldAsWhatItMeans) {
    struct Row {
        int winsock_error;
        int error_number;
    };
    for (const Row& row :
         {Row{WSAEWOULDBLOCK, EAGAIN}, Row{WSAEINTR, EINTR}, Row{WSAEMSGSIZE, EMSGSIZE},
          Row{WSAECONNRESET, ECONNRESET}, Row{WSAECONNABORTED, ECONNABORTED},
          Row{WSAETIMEDOUT, ETIMEDOUT}, Row{WSAENOTSOCK, ENOTSOCK}, Row{WSAENETDOWN, EIO}}) {
        SCOPED_TRACE(row.winsock_error);
        EXPECT_EQ(console::error_number_of_winsock(row.winsock_error), row.error_number);
    }
}

}  // namespace
