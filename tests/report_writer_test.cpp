// The report writer's bytes, through the platform's own C stream.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/report_writer.hpp"
#include "console/stream_output.hpp"
#include "console/value.hpp"
#include "test_streams.hpp"

namespace {

[[nodiscard]] std::string written_text(std::FILE* stream) {
    std::string text;
    std::rewind(stream);
    for (int character = std::fgetc(stream); character != EOF; character = std::fgetc(stream)) {
        text += static_cast<char>(character);
    }
    return text;
}

// Both writes, at the ends of the range: no sign but the minus, no padding.
TEST(ReportWriter, WritesEachValueAsDecimalTextOnItsOwnLine) {
    MemoryStream file{""};
    console::StreamOutput output{file.get()};
    console::ReportWriter writer{output};
    writer.write_line(console::lowest_value);
    writer.write_line(0);
    writer.write_lines(console::highest_value, 42, -7);
    EXPECT_EQ(writer.error_number(), 0);
    EXPECT_EQ(written_text(file.get()), "-2147483648\n0\n2147483647\n42\n-7\n");
}

}  // namespace
