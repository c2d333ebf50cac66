// The Report through Windows' own handles: it goes in one write, or in parts
// to its end; a full non-blocking pipe is waited on with pauses; and a
// failed write or close is told as what it means.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

#include "console/report_writer.hpp"
#include "console/value.hpp"
#include "one_call_replaced.hpp"
#include "windows/handle_output.hpp"
#include "windows_faulty_calls.hpp"
#include "windows_handles.hpp"

namespace {

// A full non-blocking pipe takes nothing, told as EAGAIN: the output
// pauses, once for each write that it refuses, and writes the whole Report.
TEST(WindowsOutput, FullNonBlockingPipeIsWaitedOnWithPauses) {
    auto [reading, writing] = anonymous_pipe();
    non_blocking = NonBlocking{2};
    {
        console::HandleOutput output{writing.release(), non_blocking_calls()};
        output.write("10\n9\n8\n");
        output.close();
        EXPECT_EQ(output.error_number(), 0);
    }
    EXPECT_EQ(read_to_end(reading.get()), "10\r\n9\r\n8\r\n");
    EXPECT_EQ(non_blocking.pauses, 2);
}

// A close that fails, having closed the handle all the same, as a file
// system may report a failed write only at the close.
int close_fails_with = EIO;

int failing_close(console::Handle handle) {
    static_cast<void>(real_calls().close(handle));
    errno = close_fails_with;
    return -1;
}

[[nodiscard]] const console::WindowsCalls& calls_with_failing_close() noexcept {
    static const console::WindowsCalls calls =
        with_call_replaced(real_calls(), &console::WindowsCalls::close, failing_close);
    return calls;
}

// The Report is written whole before the close, and a close that fails is
// told as it failed.
TEST(WindowsOutput, FailedCloseIsTold) {
    for (const int why : {EIO, ENOSPC}) {
        SCOPED_TRACE(why);
        auto [reading, writing] = anonymous_pipe();
        close_fails_with = why;
        {
            console::HandleOutput output{writing.release(), calls_with_failing_close()};
            output.write("10\n9\n8\n");
            output.close();
            EXPECT_EQ(output.error_number(), why);
        }
        EXPECT_EQ(read_to_end(reading.get()), "10\r\n9\r\n8\r\n");
    }
}

// Writes that a pipe takes only in part, as a non-blocking pipe with a few
// bytes free does; the writes are counted.
struct PartialWrites {
    std::size_t most = 0;  // what a write takes at most; 0 for all
    int writes = 0;
};
PartialWrites partial;

long partial_write(console::Handle handle, const void* buffer, std::size_t size) {
    ++partial.writes;
    return real_calls().write(handle, buffer,
                              partial.most == 0 ? size : std::min(size, partial.most));
}

[[nodiscard]] const console::WindowsCalls& calls_with_partial_writes() noexcept {
    static const console::WindowsCalls calls =
        with_call_replaced(real_calls(), &console::WindowsCalls::write, partial_write);
    return calls;
}

// The longest Report, three lowest Values, goes in one write where the pipe
// takes it, and whole, in order, where each write takes only a part.
TEST(WindowsOutput, ReportGoesInOneWriteOrInPartsToItsEnd) {
    const std::string longest = "-2147483648\r\n-2147483648\r\n-2147483648\r\n";
    struct Row {
        std::size_t most;
        int writes;
    };
    for (const Row& row : {Row{0, 1}, Row{5, 8}}) {
        SCOPED_TRACE(row.most);
        auto [reading, writing] = anonymous_pipe();
        partial = PartialWrites{row.most};
        {
            console::HandleOutput output{writing.release(), calls_with_partial_writes()};
            console::ReportWriter writer{output};
            writer.write_lines(console::lowest_value, console::lowest_value, console::lowest_value);
            writer.close();
            EXPECT_EQ(writer.error_number(), 0);
        }
        EXPECT_EQ(read_to_end(reading.get()), longest);
        EXPECT_EQ(partial.writes, row.writes);
    }
}

// A full non-blocking pipe takes nothing of a write, and that is told as
// EAGAIN, as a full non-blocking pipe's write is on POSIX.
TEST(WindowsOutput, WriteToAFullNonBlockingPipeIsToldAsEagain) {
    const auto [reading, writing] = anonymous_pipe(512);
    set_pipe_mode(writing.get(), PIPE_READMODE_BYTE | PIPE_NOWAIT);
    const std::string filler(512, '.');
    long count = 0;
    for (int write = 0; write < 1000 && count >= 0; ++write) {
        count = real_calls().write(writing.get(), filler.data(), filler.size());
    }
    EXPECT_EQ(count, -1) << "the pipe never filled";
    EXPECT_EQ(errno, EAGAIN);
}

// A handle that cannot be closed, here one closed already, is told as
// Windows tells it.
TEST(WindowsOutput, FailedCloseCallIsToldAsItsError) {
    auto [reading, writing] = anonymous_pipe();
    const HANDLE write_end = writing.release();
    ASSERT_EQ(real_calls().close(write_end), 0);
    errno = 0;
    EXPECT_EQ(real_calls().close(write_end), -1);
    EXPECT_EQ(errno, EBADF);
}

}  // namespace
