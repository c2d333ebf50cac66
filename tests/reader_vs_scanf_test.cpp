// On numbers within range the reader must do what the C runtime's "%d" does:
// the same results, the same Values and the same position after every read.
// The one difference allowed is scanf_reference::may_differ's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "gtest_check_log.hpp"
#include "reader_cases.hpp"
#include "reader_checks.hpp"
#include "scanf_reference.hpp"

namespace {

using scanf_reference::has_number_out_of_range;

// Text of the kinds the reader meets: numbers of up to ten digits, with
// zeros in front now and then, signs, white space of every kind and, rarely,
// a character that blocks.
std::string generated_input(std::mt19937& random) {
    static constexpr std::string_view white_space = " \t\n\v\f\r";
    // Besides the usual suspects, the bytes right beside white space and the
    // digits.
    static constexpr std::string_view blockers = "ax.,\x1a\x80\x08\x0e\x1f/:";
    std::uniform_int_distribution<int> kind(0, 99);
    std::uniform_int_distribution<int> length(1, 10);
    std::uniform_int_distribution<int> digit('0', '9');
    std::uniform_int_distribution<std::size_t> pick_space(0, white_space.size() - 1);
    std::uniform_int_distribution<std::size_t> pick_blocker(0, blockers.size() - 1);

    std::string text;
    const int pieces = std::uniform_int_distribution<int>(0, 14)(random);
    for (int piece = 0; piece < pieces; ++piece) {
        const int roll = kind(random);
        if (roll < 45) {
            text += white_space[pick_space(random)];
        } else if (roll < 60) {
            text += roll < 53 ? '-' : '+';
        } else if (roll < 65) {
            text.append(static_cast<std::size_t>(length(random)), '0');
        } else if (roll < 98) {
            for (int count = length(random); count > 0; --count) {
                text += static_cast<char>(digit(random));
            }
        } else {
            text += blockers[pick_blocker(random)];
        }
    }
    return text;
}

// Every input of the reader's table, but where the C library's result is
// undefined.
TEST(ReaderVsScanf, TableInputs) {
    GoogleTestLog log;
    for (const ReaderCase& reader_case : reader_cases()) {
        SCOPED_TRACE(reader_case.name);
        if (!has_number_out_of_range(reader_case.input)) {
            check_against_fscanf(reader_case.input, reader_case.name, log);
        }
    }
}

TEST(ReaderVsScanf, GeneratedInputs) {
    std::mt19937 random{20261215};  // NOLINT(cert-msc32-c,cert-msc51-cpp): reproducible on purpose
    GoogleTestLog log;
    int compared = 0;
    while (compared < 3000) {
        const std::string input = generated_input(random);
        if (has_number_out_of_range(input)) {
            continue;  // out of range, where the C library's result is undefined
        }
        check_against_fscanf(input, input, log);
        if (HasFailure()) {
            return;
        }
        ++compared;
    }
}

}  // namespace
