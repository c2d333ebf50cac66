// The report writer's bytes, through the output that the programs write
// their standard output with, into a pipe.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "console/report_writer.hpp"
#include "console/value.hpp"

#if defined(_WIN32)
#include <windows.h>

#include "windows/handle_output.hpp"
#include "windows_handles.hpp"
#else
#include "descriptor_sources.hpp"
#include "descriptor_text.hpp"
#include "posix/descriptor_output.hpp"
#endif

namespace {

// error_number is taken after the close, so a failure that only the close reports would show here
// too.
struct Written {
    std::string bytes;
    int error_number = 0;
};

#if defined(_WIN32)
constexpr const char* line_end = "\r\n";

// The three lines are written before anything reads the pipe, so they must fit its buffer: at most
// 3 * (11 + 2) = 39 bytes.
[[nodiscard]] Written report_of(console::Value first, console::Value second, console::Value third) {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    EXPECT_NE(CreatePipe(&read_end, &write_end, nullptr, 0), FALSE);
    const OwnedHandle reading{read_end};
    Written written;
    {
        console::HandleOutput output{write_end};
        console::ReportWriter writer{output};
        writer.write_lines(first, second, third);
        writer.close();
        written.error_number = writer.error_number();
    }
    written.bytes = read_to_end(read_end);
    return written;
}
#else
constexpr const char* line_end = "\n";

// The inner block ends the output before the read begins. A pipe gives its end only once no write
// end is open, so a writer still held here would leave the read waiting.
[[nodiscard]] Written report_of(console::Value first, console::Value second, console::Value third) {
    ConnectedEnds pipe{Holder::pipe};
    Written written;
    {
        console::DescriptorOutput output{pipe.hand_on_writer()};
        console::ReportWriter writer{output};
        writer.write_lines(first, second, third);
        writer.close();
        written.error_number = writer.error_number();
    }
    written.bytes = read_to_end(pipe.read_end());
    return written;
}
#endif

// The last line gets its line end too: "42" and "-7" become "42\n-7\n" here and "42\r\n-7\r\n" on
// Windows.
[[nodiscard]] std::string lines(std::initializer_list<const char*> texts) {
    std::string joined;
    for (const char* text : texts) {
        joined += text;
        joined += line_end;
    }
    return joined;
}

// The ends of the range and 0: no sign but the minus, no padding, each
// line ended as the platform's text ends a line.
TEST(ReportWriter, WritesEachValueAsDecimalTextOnItsOwnLine) {
    // The lowest value has no positive counterpart in 32 bits, so a writer that simply negated it
    // would overflow; 0 would come out empty from a digit loop that stops at zero.
    const Written ends = report_of(console::highest_value, 0, console::lowest_value);
    EXPECT_EQ(ends.bytes, lines({"2147483647", "0", "-2147483648"}));
    EXPECT_EQ(ends.error_number, 0);
    const Written small = report_of(42, -7, 1);
    EXPECT_EQ(small.bytes, lines({"42", "-7", "1"}));
}

}  // namespace
