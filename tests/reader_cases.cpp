// The reader, one read at a time: what each read returns, stores and leaves
// unread, on text that covers every rule of the number format.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/reader.hpp"
#include "test_streams.hpp"

namespace {

using console::ReadResult;
using console::Value;
using namespace std::string_view_literals;

// No row of the table stores this number, so a read that stores when it should not shows up as a
// changed destination.
constexpr Value untouched = 424242;

// What one read must do. The steps of a case share one reader and stream, so the rest of one step
// is the input of the next: "12abc" stores 12, and the reads after it block on the same "abc".
struct Step {
    ReadResult result;
    Value value;            // what a stored read stores; ignored otherwise
    std::string_view rest;  // the input left unread after the read
};

// The views own nothing: input and each rest must point at literals or at strings that live as
// long as the table.
struct ReaderCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::string_view input;
    std::vector<Step> steps;
};

constexpr ReadResult stored = ReadResult::stored;
// The character that blocks stays unread, but a sign read before it is gone: "--5" blocks with
// "-5" left, and the next read stores -5.
constexpr ReadResult blocked = ReadResult::blocked;
constexpr ReadResult ended = ReadResult::ended;

// Makes a number of that many nines with text straight after it: '-', 3 and " 7" give "-999 7".
std::string long_number(char sign, std::size_t digits, std::string_view after) {
    std::string text;
    // NUL stands for no sign; appended like a sign, it would itself block the read.
    if (sign != '\0') {
        text += sign;
    }
    text.append(digits, '9');
    text += after;
    return text;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReaderCase; without it a failure would show the parameter as raw bytes.
void PrintTo(const ReaderCase& reader_case, std::ostream* out) {
    *out << reader_case.name;
}

// Builds the table on the first call and returns that same table from then on. The long texts are
// static and defined ahead of it because its views point into them; as plain locals they would be
// gone once the function returned.
const std::vector<ReaderCase>& reader_cases() {
    // Far out of range: the read must store 2147483647 and yet take all 100000 digits, so that
    // only " 3" is left.
    static const std::string long_positive = long_number('\0', 100000, " 3");
    static const std::string long_negative = long_number('-', 100000, "-4");
    // The stream's buffer holds 4096 bytes here: these put a number, or the
    // character after one, right where the buffer is refilled.
    static const std::string across_refill = std::string(4093, ' ') + "123456 7";
    // The 4094 newlines and "12" fill the 4096 bytes exactly, so the '-' that ends the number is
    // the first byte of the refill. In the text before this one the refill falls inside the
    // number, between "123" and "456".
    static const std::string sign_after_refill = std::string(4094, '\n') + "12-5";
    static const std::string long_white_space = std::string(10000, '\t') + "9";
    // A row with a NUL in its text needs the sv suffix: a view made from a plain literal would
    // stop at the NUL.
    static const std::vector<ReaderCase> cases = {
        {"every_white_space",
         " \t\n\v\f\r7 \r\n8",
         {{stored, 7, " \r\n8"}, {stored, 8, ""}, {ended, 0, ""}}},
        {"plus_after_blanks", "  +7", {{stored, 7, ""}}},
        {"minus_zero", "-0", {{stored, 0, ""}}},
        {"leading_zeros_are_decimal", "007 010", {{stored, 7, " 010"}, {stored, 10, ""}}},
        {"minus_blank_loses_the_sign", "- 5", {{blocked, 0, " 5"}, {stored, 5, ""}}},
        {"double_minus_loses_one", "--5", {{blocked, 0, "-5"}, {stored, -5, ""}}},
        {"plus_minus_loses_one", "+-5", {{blocked, 0, "-5"}, {stored, -5, ""}}},
        {"sign_before_a_letter", "+a", {{blocked, 0, "a"}, {blocked, 0, "a"}}},
        {"letter_after_digits_blocks",
         "12abc",
         {{stored, 12, "abc"}, {blocked, 0, "abc"}, {blocked, 0, "abc"}}},
        {"point_blocks", "3.5", {{stored, 3, ".5"}, {blocked, 0, ".5"}}},
        {"comma_blocks", "1,2,3", {{stored, 1, ",2,3"}, {blocked, 0, ",2,3"}}},
        {"hex_prefix_is_zero_then_a_letter", "0x1A", {{stored, 0, "x1A"}, {blocked, 0, "x1A"}}},
        {"nul_blocks", " \0 5"sv, {{blocked, 0, "\0 5"sv}, {blocked, 0, "\0 5"sv}}},
        {"del_blocks", "\x7f 5", {{blocked, 0, "\x7f 5"}}},
        {"high_byte_blocks", "\x80 5", {{blocked, 0, "\x80 5"}}},
        {"next_line_byte_is_no_white_space", "\x85 5", {{blocked, 0, "\x85 5"}}},
        {"byte_order_mark_blocks", "\357\273\2771", {{blocked, 0, "\357\273\2771"}}},
        {"ctrl_z_blocks_here", "\x1a 5", {{blocked, 0, "\x1a 5"}}},
        // The bytes right beside white space and the digits are neither.
        {"backspace_below_tab_blocks", "\x08 5", {{blocked, 0, "\x08 5"}}},
        {"shift_out_above_carriage_return_blocks", "\x0e 5", {{blocked, 0, "\x0e 5"}}},
        {"unit_separator_below_space_blocks", "\x1f 5", {{blocked, 0, "\x1f 5"}}},
        {"slash_below_zero_ends_the_digits", "5/6", {{stored, 5, "/6"}, {blocked, 0, "/6"}}},
        {"colon_above_nine_ends_the_digits", "5:6", {{stored, 5, ":6"}, {blocked, 0, ":6"}}},
        {"sign_before_a_slash", "-/", {{blocked, 0, "/"}}},
        {"sign_before_a_colon", "+:", {{blocked, 0, ":"}}},
        {"minus_after_digits_starts_a_number", "12-5", {{stored, 12, "-5"}, {stored, -5, ""}}},
        {"plus_after_digits_starts_a_number", "1+2", {{stored, 1, "+2"}, {stored, 2, ""}}},
        {"highest_value", "2147483647", {{stored, 2147483647, ""}}},
        {"lowest_value", "-2147483648", {{stored, -2147483647 - 1, ""}}},
        {"ten_digits_inside_the_range",
         "2147483646 -2147483647 2000000000 1999999999 -2000000000",
         {{stored, 2147483646, " -2147483647 2000000000 1999999999 -2000000000"},
          {stored, -2147483647, " 2000000000 1999999999 -2000000000"},
          {stored, 2000000000, " 1999999999 -2000000000"},
          {stored, 1999999999, " -2000000000"},
          {stored, -2000000000, ""}}},
        // Past the range by a small last digit or a digit more: a limit test
        // that looks at the leading digits alone lets these through.
        {"just_past_the_range_with_small_digits",
         "3000000000 4294967296 21474836470 -3000000000 -4294967297 -21474836480",
         {{stored, 2147483647, " 4294967296 21474836470 -3000000000 -4294967297 -21474836480"},
          {stored, 2147483647, " 21474836470 -3000000000 -4294967297 -21474836480"},
          {stored, 2147483647, " -3000000000 -4294967297 -21474836480"},
          {stored, -2147483647 - 1, " -4294967297 -21474836480"},
          {stored, -2147483647 - 1, " -21474836480"},
          {stored, -2147483647 - 1, ""}}},
        {"just_above_the_range", "2147483648 1", {{stored, 2147483647, " 1"}, {stored, 1, ""}}},
        {"just_below_the_range",
         "-2147483649-1",
         {{stored, -2147483647 - 1, "-1"}, {stored, -1, ""}}},
        {"far_above_the_range", "99999999999", {{stored, 2147483647, ""}}},
        {"leading_zeros_keep_it_in_range",
         "-000000000002147483648 +0000000000002147483647",
         {{stored, -2147483647 - 1, " +0000000000002147483647"}, {stored, 2147483647, ""}}},
        {"very_long_number_is_consumed_whole",
         long_positive,
         {{stored, 2147483647, " 3"}, {stored, 3, ""}}},
        {"very_long_negative_number_is_consumed_whole",
         long_negative,
         {{stored, -2147483647 - 1, "-4"}, {stored, -4, ""}}},
        {"number_across_a_refill", across_refill, {{stored, 123456, " 7"}, {stored, 7, ""}}},
        {"sign_after_a_refill", sign_after_refill, {{stored, 12, "-5"}, {stored, -5, ""}}},
        {"long_white_space", long_white_space, {{stored, 9, ""}, {ended, 0, ""}}},
        {"empty", "", {{ended, 0, ""}, {ended, 0, ""}}},
        {"white_space_only", " \n\t ", {{ended, 0, ""}, {ended, 0, ""}}},
        {"minus_at_the_end", "4 -", {{stored, 4, " -"}, {ended, 0, ""}, {ended, 0, ""}}},
        {"plus_at_the_end", "+", {{ended, 0, ""}}},
        {"end_right_after_digits", "5", {{stored, 5, ""}, {ended, 0, ""}}},
    };
    return cases;
}

class ReaderTable : public testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTable, ReadsStepByStep) {
    const ReaderCase& test_case = GetParam();
    MemoryStream stream{test_case.input};
    console::ValueReader reader{stream.get()};

    for (std::size_t index = 0; index < test_case.steps.size(); ++index) {
        const Step& step = test_case.steps[index];
        SCOPED_TRACE("read " + std::to_string(index + 1));
        // Set afresh for each read, so that a value left by the step before cannot hide a missing
        // store.
        Value destination = untouched;
        EXPECT_EQ(reader.read(destination), step.result);
        EXPECT_EQ(destination, step.result == stored ? step.value : untouched);
        // Compared after each read, since a reader that took one character too many, such as the
        // blank after "007" in "007 010", would still return the right numbers.
        EXPECT_EQ(stream.unread(), step.rest);
    }
    // Neither a character that blocks nor the plain end of the input counts as an error.
    EXPECT_EQ(reader.error_number(), 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ReaderTable, testing::ValuesIn(reader_cases()),
                         [](const testing::TestParamInfo<ReaderCase>& info) {
                             return std::string{info.param.name};
                         });

// A non-blocking standard input fails with EAGAIN and may deliver data later.
TEST(ReaderErrors, FailedReadEndsTheInputForGood) {
    // The text after the failure is there to be refused: a reader that tried the stream again
    // would store 5.
    ScriptedStream stream{{ScriptedStream::failure(EAGAIN), ScriptedStream::text("5 6")}};
    console::ValueReader reader{stream.get()};

    Value destination = untouched;
    EXPECT_EQ(reader.read(destination), ended);
    EXPECT_EQ(reader.read(destination), ended);
    EXPECT_EQ(reader.read(destination), ended);
    EXPECT_EQ(destination, untouched);
    EXPECT_EQ(stream.calls(), 1) << "a read after the failure touched the stream";
    EXPECT_EQ(reader.error_number(), EAGAIN);
}

// Only the byte after "12" can tell that the number is over, and the failure comes in its place.
// The digits read so far still count, and the next read reports the end without reaching " 7".
TEST(ReaderErrors, FailureAfterDigitsStoresThemThenEnds) {
    ScriptedStream stream{
        {ScriptedStream::text("12"), ScriptedStream::failure(EIO), ScriptedStream::text(" 7")}};
    console::ValueReader reader{stream.get()};

    Value destination = untouched;
    EXPECT_EQ(reader.read(destination), stored);
    EXPECT_EQ(destination, 12);
    EXPECT_EQ(reader.read(destination), ended);
    EXPECT_EQ(destination, 12);
    EXPECT_EQ(reader.error_number(), EIO);
}

TEST(ReaderErrors, FirstErrorIsKept) {
    ScriptedStream stream{{ScriptedStream::failure(EINTR), ScriptedStream::failure(EBADF)}};
    console::ValueReader reader{stream.get()};

    Value destination = untouched;
    reader.read(destination);
    std::clearerr(stream.get());  // the stream forgets; the reader must not
    reader.read(destination);
    // Two calls show that the second read did go back to the stream and met EBADF, so there was a
    // later error that could have replaced EINTR.
    EXPECT_EQ(stream.calls(), 2);
    EXPECT_EQ(reader.error_number(), EINTR);
}

}  // namespace
