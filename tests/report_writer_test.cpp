// The report writer keeps the failure that came first.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "console/report_writer.hpp"
#include "test_streams.hpp"

namespace {

// The first failure is what went wrong; later ones are only its echo.
TEST(ReportWriter, KeepsTheFirstWriteErrorNotTheLast) {
    FailingSink sink;
    console::ReportWriter writer{sink.get()};
    writer.write_line(1);
    sink.fail_with(EIO);
    writer.write_line(2);
    sink.fail_with(ENOSPC);
    std::clearerr(sink.get());  // the stream forgets; the writer must not
    writer.write_lines(3, 4, 5);
    writer.write_line(6);
    sink.fail_with(EPIPE);
    writer.flush();
    EXPECT_EQ(writer.error_number(), EIO);
}

}  // namespace
