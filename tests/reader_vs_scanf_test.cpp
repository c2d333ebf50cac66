// On numbers within range the reader must do what the C library's "%d" does:
// the same results, the same Values and the same position after every read.
// The one difference allowed is a sign at the very end of the input, where the
// C library says 0 and the reader says the input has ended.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/reader.hpp"
#include "test_streams.hpp"

namespace {

using console::ReadResult;
using console::Value;
using namespace std::string_view_literals;

[[nodiscard]] bool ends_in_a_sign(std::string_view input) {
    return !input.empty() && (input.back() == '+' || input.back() == '-');
}

// Reads the input both ways at once, until it ends or a read blocks without
// consuming anything (every later read would do the same).
void expect_same_as_scanf(std::string_view input) {
    SCOPED_TRACE(testing::Message() << "input \"" << input << '"');
    MemoryStream ours{input};
    MemoryStream theirs{input};
    console::ValueReader reader{ours.get()};

    for (std::size_t read = 1; read <= input.size() + 1; ++read) {
        const long before = std::ftell(ours.get());
        Value our_value = 17;
        int their_value = 17;
        const auto our_result = static_cast<int>(reader.read(our_value));
        // The C library is what the reader is held against here.
        const int their_result =
            std::fscanf(theirs.get(), "%d", &their_value);  // NOLINT(cert-err34-c)

        ASSERT_EQ(ours.unread(), theirs.unread()) << "after read " << read;
        if (our_result == -1 && their_result == 0) {
            ASSERT_TRUE(ours.unread().empty() && ends_in_a_sign(input)) << "after read " << read;
        } else {
            ASSERT_EQ(our_result, their_result) << "read " << read;
        }
        ASSERT_EQ(our_value, their_value) << "read " << read;
        if (our_result == -1 || (our_result == 0 && std::ftell(ours.get()) == before)) {
            return;
        }
    }
    FAIL() << "the reads never came to a stop";
}

TEST(ReaderAgainstScanf, TrickyInputs) {
    const std::vector<std::string_view> inputs = {
        "",
        " ",
        "1 2 3",
        " \t\n\v\f\r42\r\n-7",
        "+7 -0 007 010",
        "- 5",
        "--5",
        "+-5 -+5",
        "++",
        "12abc",
        "3.5",
        "1,2,3",
        "0x1A",
        "12-5+6",
        "\0 1"sv,
        "\x7f",
        "\x80 1",
        "\357\273\2771",  // a byte-order mark, then 1
        "\x1a 1",
        "2147483647 -2147483648",
        "-000000000002147483648 +0002147483647",
        "-",
        "9 +",
        "5\n",
    };
    for (const std::string_view input : inputs) {
        expect_same_as_scanf(input);
    }
}

// Text of the kinds the reader meets: numbers of up to nine digits, with
// zeros in front now and then, signs, white space of every kind and, rarely,
// a character that blocks.
std::string generated_input(std::mt19937& random) {
    static constexpr std::string_view white_space = " \t\n\v\f\r";
    static constexpr std::string_view blockers = "ax.,\x1a\x80";
    std::uniform_int_distribution<int> kind(0, 99);
    std::uniform_int_distribution<int> length(1, 9);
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

[[nodiscard]] bool has_long_digit_run(std::string_view text) {
    std::size_t run = 0;
    bool significant = false;
    for (const char character : text) {
        if (character >= '0' && character <= '9') {
            significant = significant || character != '0';
            run += significant ? 1 : 0;
            if (run > 9) {
                return true;
            }
        } else {
            run = 0;
            significant = false;
        }
    }
    return false;
}

TEST(ReaderAgainstScanf, GeneratedInputs) {
    std::mt19937 random{20261215};  // NOLINT(cert-msc32-c,cert-msc51-cpp): reproducible on purpose
    int compared = 0;
    while (compared < 3000) {
        const std::string input = generated_input(random);
        if (has_long_digit_run(input)) {
            continue;  // out of range, where the C library's result is undefined
        }
        expect_same_as_scanf(input);
        if (HasFatalFailure()) {
            return;
        }
        ++compared;
    }
}

}  // namespace
