// The report writer keeps the failure that came first, whether a write or
// the close reports it.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "console/report_writer.hpp"
#include "console/stream_output.hpp"
#include "cookie_streams.hpp"

namespace {

// The first failure is what went wrong; later ones are only its echo.
TEST(ReportWriterFailures, KeepsTheFirstWriteErrorNotTheLast) {
    FailingSink sink;
    console::StreamOutput output{sink.get()};
    console::ReportWriter writer{output};
    writer.write_line(1);
    sink.fail_with(EIO);
    writer.write_line(2);
    sink.fail_with(ENOSPC);
    std::clearerr(sink.get());  // the stream forgets; the writer must not
    writer.write_lines(3, 4, 5);
    writer.write_line(6);
    sink.fail_with(EPIPE);
    sink.fail_close_with(EBADF);
    writer.close();
    sink.forget_closed_stream();
    EXPECT_EQ(writer.error_number(), EIO);
}

// Network and FUSE file systems may report a failed store only at the close.
TEST(ReportWriterFailures, FailedCloseIsAWriteError) {
    FailingSink sink;
    console::StreamOutput output{sink.get()};
    console::ReportWriter writer{output};
    writer.write_lines(3, 2, 1);
    sink.fail_close_with(EIO);
    writer.close();
    sink.forget_closed_stream();
    EXPECT_EQ(writer.error_number(), EIO);
}

}  // namespace
