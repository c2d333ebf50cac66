/*
 * Supplies the inputs that the reader's checks walk through, each with the steps its reads must
 * follow. Short inputs are literals in the table; the long ones are put together at run time in
 * static arrays, which the table only views. The steps are made at compile time, so each expected
 * rest is a constant even where the input is built. The first call fills the arrays and then the
 * table, and later calls hand out the same table.
 */
#include "reader_cases.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

using namespace std::string_view_literals;

// In a blocked or ended step the 0 that follows these names is a filler: reads_as_stepped then
// expects the destination to keep its untouched mark, not to hold 0.
constexpr console::ReadResult stored = console::ReadResult::stored;
constexpr console::ReadResult blocked = console::ReadResult::blocked;
constexpr console::ReadResult ended = console::ReadResult::ended;

// Text made of a head, a run of one repeated byte and a tail, in storage of
// its own that lives as long as the program.
template <std::size_t Capacity>
[[nodiscard]] std::string_view built_text(std::array<char, Capacity>& storage,
                                          std::string_view head, std::size_t run, char byte,
                                          std::string_view tail) {
    // Head, run and tail must fit in Capacity together, since the copies are bounded by their
    // sources alone.
    char* out = std::copy(head.begin(), head.end(), storage.data());
    out = std::fill_n(out, run, byte);
    out = std::copy(tail.begin(), tail.end(), out);
    // The length comes from what was written, not from Capacity, so spare storage stays out of the
    // text: 139 ones and a tail of 8 bytes make 147, in an array of 149.
    return {storage.data(), static_cast<std::size_t>(out - storage.data())};
}

}  // namespace

// The statics are set up once, in the order they stand: the table copies the views, so each text
// must be built before it.
std::span<const ReaderCase> reader_cases() {
    // Static, because the views in the table point into these arrays after the function has
    // returned; this also keeps more than 200000 bytes off the stack.
    static std::array<char, 100002> long_positive_text{};
    static std::array<char, 100003> long_negative_text{};
    static std::array<char, 4101> across_refill_text{};
    static std::array<char, 4098> sign_after_refill_text{};
    static std::array<char, 10001> long_white_space_text{};
    static std::array<char, 65> block_of_blanks_text{};
    static std::array<char, 66> letter_ending_a_block_text{};
    static std::array<char, 72> letter_inside_blanks_text{};
    static std::array<char, 71> letter_inside_digits_text{};
    static std::array<char, 149> digits_past_two_blocks_text{};
    static std::array<char, 133> blanks_of_two_blocks_text{};
    // The value leaves the range at the tenth digit, yet the read must go on to the last nine: it
    // stores 2147483647 and leaves " 3" for the next.
    static const std::string_view long_positive =
        built_text(long_positive_text, "", 100000, '9', " 3");
    // No blank separates the two numbers here: the second minus alone ends the digits and must
    // stay unread as the sign of -4.
    static const std::string_view long_negative =
        built_text(long_negative_text, "-", 100000, '9', "-4");
    // The stream's buffer holds 4096 bytes here: these put a number, or the
    // character after one, right where the buffer is refilled.
    static const std::string_view across_refill =
        built_text(across_refill_text, "", 4093, ' ', "123456 7");
    // Counted from 0, the digits are bytes 4094 and 4095 and the minus is byte 4096, the first
    // after a refill. In the text before, 123 ends the first 4096 bytes and 456 starts the next.
    static const std::string_view sign_after_refill =
        built_text(sign_after_refill_text, "", 4094, '\n', "12-5");
    static const std::string_view long_white_space =
        built_text(long_white_space_text, "", 10000, '\t', "9");
    // White space as long as the block that runs of it are tested in.
    static const std::string_view block_of_blanks =
        built_text(block_of_blanks_text, "", 64, ' ', "x");
    // A character that blocks at the end of such a block, and inside one,
    // where the rest of the block would pass.
    static const std::string_view letter_ending_a_block =
        built_text(letter_ending_a_block_text, "", 63, ' ', "x 5");
    // Behind 30 blanks the letter is byte 30, counted from 0, and blanks fill the rest of the
    // first 64 bytes. The literal is also the expected rest, so it is constexpr, as the consteval
    // ReaderSteps needs.
    static constexpr std::string_view after_blanks = "x                                        5";
    static const std::string_view letter_inside_blanks =
        built_text(letter_inside_blanks_text, "", 30, ' ', after_blanks);
    // The same shape with digits: a scan that judged the block by its other bytes would take the
    // letter and the sevens behind it into the number.
    static constexpr std::string_view after_digits = "x7777777777777777777777777777777777777777";
    static const std::string_view letter_inside_digits =
        built_text(letter_inside_digits_text, "", 30, '7', after_digits);
    // Runs longer than two blocks, the first of them scanned a byte at a
    // time and the rest a block at a time, and a byte past the last block.
    static const std::string_view digits_past_two_blocks =
        built_text(digits_past_two_blocks_text, "", 139, '1', " 2 3 4 5");
    // The letter is byte 128, right after two whole blocks of 64 blanks, and must stay in the
    // rest.
    static const std::string_view blanks_of_two_blocks =
        built_text(blanks_of_two_blocks_text, "", 128, ' ', "x 1 2");
    // Each step starts from the rest of the one before. A blocked read leaves the character that
    // stopped it but loses a sign it has taken: "- 5 6" blocks with " 5 6" left, then stores 5.
    // Values out of range are stored as the nearest limit; the lowest is written -2147483647 - 1,
    // as 2147483648 does not fit a 32-bit int. Texts with a NUL need the sv suffix, or the view
    // would end at the NUL.
    static const auto cases = std::to_array<ReaderCase>({
        {"every_white_space",
         " \t\n\v\f\r7 \r\n8",
         {{stored, 7, " \r\n8"}, {stored, 8, ""}, {ended, 0, ""}}},
        {"plus_after_blanks", "  +7", {{stored, 7, ""}}},
        {"minus_zero", "-0", {{stored, 0, ""}}},
        {"leading_zeros_are_decimal", "007 010", {{stored, 7, " 010"}, {stored, 10, ""}}},
        {"minus_blank_loses_the_sign", "- 5 6", {{blocked, 0, " 5 6"}, {stored, 5, " 6"}}},
        {"double_minus_loses_one", "--5", {{blocked, 0, "-5"}, {stored, -5, ""}}},
        {"plus_minus_loses_one", "+-5", {{blocked, 0, "-5"}, {stored, -5, ""}}},
        {"two_signs_at_the_end", "++", {{blocked, 0, "+"}, {ended, 0, ""}}},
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
        {"shift_out_after_white_space_blocks", " \x0e 5", {{blocked, 0, "\x0e 5"}}},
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
        // Nine digits one below a tenth of each limit: the last digit goes
        // on freely, whatever it is.
        {"nine_digits_just_below_a_tenth_of_the_limit",
         "2147483639 -2147483630",
         {{stored, 2147483639, " -2147483630"}, {stored, -2147483630, ""}}},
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
        {"a_block_of_blanks_then_a_letter", block_of_blanks, {{blocked, 0, "x"}}},
        {"a_letter_ending_a_block_of_blanks", letter_ending_a_block, {{blocked, 0, "x 5"}}},
        {"a_letter_inside_a_block_of_blanks", letter_inside_blanks, {{blocked, 0, after_blanks}}},
        {"a_letter_inside_a_block_of_digits",
         letter_inside_digits,
         {{stored, 2147483647, after_digits}, {blocked, 0, after_digits}}},
        {"digits_past_two_blocks",
         digits_past_two_blocks,
         {{stored, 2147483647, " 2 3 4 5"},
          {stored, 2, " 3 4 5"},
          {stored, 3, " 4 5"},
          {stored, 4, " 5"},
          {stored, 5, ""},
          {ended, 0, ""}}},
        {"blanks_of_two_blocks_then_a_letter", blanks_of_two_blocks, {{blocked, 0, "x 1 2"}}},
        {"empty", "", {{ended, 0, ""}, {ended, 0, ""}}},
        {"white_space_only", " \n\t ", {{ended, 0, ""}, {ended, 0, ""}}},
        {"minus_at_the_end", "4 -", {{stored, 4, " -"}, {ended, 0, ""}, {ended, 0, ""}}},
        {"plus_at_the_end", "+", {{ended, 0, ""}}},
        {"end_right_after_digits", "5", {{stored, 5, ""}, {ended, 0, ""}}},
    });
    // The span owns nothing: it points at the static table, which lives until the program ends.
    return cases;
}
