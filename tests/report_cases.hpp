/*
 * Pairs input texts with the whole output expected from each of two programs, as a compile-time
 * table for tests to loop over. The rows hold only views of string literals, so the table owns no
 * memory and needs no set-up. A test picks one expected column, for instance with a pointer to
 * member, and feeds the input as it stands. Expected lines end in a bare line feed, so a test on a
 * platform that writes other line ends has to convert them before it compares.
 */
#pragma once

// Inputs with the exact Report of each program, side by side. Where they
// differ, it is because rankscan's places start at 0 and ranksort fills the
// slot of a read that stored nothing with the lowest Value.

#include <array>
#include <ostream>
#include <string_view>

// Rows fill these fields by position. The last two share a type, so swapping them still compiles
// and shows only in rows where the programs differ. A view made from a plain literal stops at its
// first zero byte, so an input cannot hold one this way.
struct ReportCase {
    std::string_view name;
    std::string_view input;
    std::string_view ranksort;
    std::string_view rankscan;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReportCase; without it, a failing case would be printed as raw bytes.
inline void PrintTo(const ReportCase& report_case, std::ostream* out) {
    *out << report_case.name;
}

// The array's size follows from its rows, so a new one needs no count. In lost_signs, the reads of
// "- 5 --6 +-7" give nothing, 5, nothing, -6, nothing, -7: ranksort reports 5, -6, -7, while no
// negative value displaces rankscan's zeros. The byte order mark is a literal of its own because a
// hex escape takes in any hex digits after it, here the 1.
inline constexpr std::array report_cases{
    ReportCase{"typical", "5 -2 17 8 8 0 3 99 -40 1\n", "99\n17\n8\n", "99\n17\n8\n"},
    ReportCase{"one_per_line_mixed_white_space", "5\t-2\v17\f8\r\n8\n0\n3\n99\n-40\n1",
               "99\n17\n8\n", "99\n17\n8\n"},
    ReportCase{"distinct", "5 -2 17 8 3 0 99 -40 1 12", "99\n17\n12\n", "99\n17\n12\n"},
    ReportCase{"order_does_not_matter", "12 1 -40 99 0 3 8 17 -2 5", "99\n17\n12\n",
               "99\n17\n12\n"},
    ReportCase{"repeats_count_separately", "4 9 2 9 7 1 0 3 5 6", "9\n9\n7\n", "9\n9\n7\n"},
    ReportCase{"three_equal_greatest", "8 8 8 1 2 3 4 5 6 7", "8\n8\n8\n", "8\n8\n8\n"},
    ReportCase{"all_equal", "7 7 7 7 7 7 7 7 7 7", "7\n7\n7\n", "7\n7\n7\n"},
    ReportCase{"all_zero", "0 0 0 0 0 0 0 0 0 0", "0\n0\n0\n", "0\n0\n0\n"},
    ReportCase{"all_negative", "-5 -1 -3 -10 -7 -2 -8 -4 -6 -9", "-1\n-2\n-3\n", "0\n0\n0\n"},
    ReportCase{"one_positive", "-1 -2 42 -3 0 -4 -5 -6 -7 -8", "42\n0\n-1\n", "42\n0\n0\n"},
    ReportCase{"two_positive", "-1 -2 42 -3 -9 -4 -5 13 -7 -8", "42\n13\n-1\n", "42\n13\n0\n"},
    ReportCase{"range_ends",
               "-2147483648 2147483647 -2147483648 1 -2147483648 -2147483648 "
               "-2147483648 -2147483648 -2147483648 -2147483648",
               "2147483647\n1\n-2147483648\n", "2147483647\n1\n0\n"},
    ReportCase{"range_ends_mixed", "2147483647 -2147483648 0 -1 5 5 -7 3 2147483647 -2",
               "2147483647\n2147483647\n5\n", "2147483647\n2147483647\n5\n"},
    ReportCase{"ten_highest",
               "2147483647 2147483647 2147483647 2147483647 2147483647 "
               "2147483647 2147483647 2147483647 2147483647 2147483647",
               "2147483647\n2147483647\n2147483647\n", "2147483647\n2147483647\n2147483647\n"},
    ReportCase{"ten_lowest",
               "-2147483648 -2147483648 -2147483648 -2147483648 -2147483648 "
               "-2147483648 -2147483648 -2147483648 -2147483648 -2147483648",
               "-2147483648\n-2147483648\n-2147483648\n", "0\n0\n0\n"},
    ReportCase{"only_the_first_ten", "1 2 3 4 5 6 7 8 9 0 100", "9\n8\n7\n", "9\n8\n7\n"},
    ReportCase{"short_input", "4 9", "9\n4\n-2147483648\n", "9\n4\n0\n"},
    ReportCase{"empty", "", "-2147483648\n-2147483648\n-2147483648\n", "0\n0\n0\n"},
    ReportCase{"white_space_only", " \n\t\n", "-2147483648\n-2147483648\n-2147483648\n",
               "0\n0\n0\n"},
    ReportCase{"comma_blocks", "1,2,3", "1\n-2147483648\n-2147483648\n", "1\n0\n0\n"},
    ReportCase{"point_blocks", "3.5 9 9", "3\n-2147483648\n-2147483648\n", "3\n0\n0\n"},
    ReportCase{"letter_first", "x 1 2 3", "-2147483648\n-2147483648\n-2147483648\n", "0\n0\n0\n"},
    ReportCase{"byte_order_mark",
               "\xef\xbb\xbf"
               "1 2 3",
               "-2147483648\n-2147483648\n-2147483648\n", "0\n0\n0\n"},
    ReportCase{"sign_after_digits", "12-5 1+2", "12\n2\n1\n", "12\n2\n1\n"},
    ReportCase{"lost_signs", "- 5 --6 +-7", "5\n-6\n-7\n", "5\n0\n0\n"},
    // The read that loses a sign is one of the ten: 10 is the eleventh.
    ReportCase{"lost_sign_counts_as_a_read", "1 2 3 4 5 6 7 8 9 + 10", "9\n8\n7\n", "9\n8\n7\n"},
    ReportCase{"signs_and_zeros", "+7 -0 007 010", "10\n7\n7\n", "10\n7\n7\n"},
    ReportCase{"out_of_range_saturates", "99999999999 -99999999999 5",
               "2147483647\n5\n-2147483648\n", "2147483647\n5\n0\n"},
    ReportCase{"sign_at_the_end", "3 -", "3\n-2147483648\n-2147483648\n", "3\n0\n0\n"},
};
