// On numbers within range the reader must do what the C runtime's "%d" does:
// the same results, the same Values and the same position after every read.
// The differences allowed are listed in may_differ_at_the_end, each with its
// reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/reader.hpp"
#include "console/stream_input.hpp"
#include "reader_cases.hpp"
#include "test_streams.hpp"

namespace {

using console::ReadResult;
using console::Value;
// Where the runtime's "%d" may say 0 (nothing converted) and the reader -1
// (the input ended), once all of the input is consumed: the input's last
// character is one of these.
// - A sign: C says 0, since the sign was read; the reader reports the end of
//   the input, which is what a caller needs to know.
// - On Windows, white space: Wine's msvcrt says 0, since it read white space;
//   C says EOF, as the reader does, for an input that ends before anything
//   could be converted.
#if defined(_WIN32)
constexpr std::string_view may_differ_after = "+- \t\n\v\f\r";
#else
constexpr std::string_view may_differ_after = "+-";
#endif

[[nodiscard]] bool may_differ_at_the_end(std::string_view input) {
    return !input.empty() && may_differ_after.find(input.back()) != std::string_view::npos;
}

// One "%d" conversion by the C runtime's own fscanf. On Windows that is the
// system's msvcrt: C++ code of mingw-w64 otherwise gets mingw-w64's own.
[[nodiscard]] int runtime_scan(std::FILE* stream, int& value) {
    // The C runtime is what the reader is held against here.
#if defined(_WIN32)
    return __ms_fscanf(stream, "%d", &value);  // NOLINT(cert-err34-c)
#else
    return std::fscanf(stream, "%d", &value);  // NOLINT(cert-err34-c)
#endif
}

// Reads the input both ways at once, until it ends or a read blocks without
// consuming anything (every later read would do the same).
void expect_same_as_scanf(std::string_view input) {
    SCOPED_TRACE(testing::Message() << "input \"" << input << '"');
    MemoryStream ours{input};
    MemoryStream theirs{input};
    console::StreamInput our_input{ours.get()};
    console::ValueReader reader{our_input};

    for (std::size_t read = 1; read <= input.size() + 1; ++read) {
        const long before = std::ftell(ours.get());
        Value our_value = 17;
        int their_value = 17;
        const auto our_result = static_cast<int>(reader.read(our_value));
        reader.leave_rest();
        const int their_result = runtime_scan(theirs.get(), their_value);

        ASSERT_EQ(ours.unread(), theirs.unread()) << "after read " << read;
        if (our_result == -1 && their_result == 0) {
            ASSERT_TRUE(ours.unread().empty() && may_differ_at_the_end(input))
                << "after read " << read;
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

// Whether some number in the text lies outside the range of Value. A number
// is a run of digits, with the sign right before it if there is one.
[[nodiscard]] bool has_number_out_of_range(std::string_view text) {
    constexpr std::uint64_t highest = 2147483647;
    std::uint64_t magnitude = 0;
    bool negative = false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        if (character < '0' || character > '9') {
            magnitude = 0;
            continue;
        }
        if (index == 0 || text[index - 1] < '0' || text[index - 1] > '9') {
            negative = index > 0 && text[index - 1] == '-';
        }
        magnitude = std::min<std::uint64_t>(
            magnitude * 10 + static_cast<std::uint64_t>(character - '0'), highest + 2);
        if (magnitude > highest + (negative ? 1 : 0)) {
            return true;
        }
    }
    return false;
}

// Every input of the reader's table, but where the C library's result is
// undefined.
TEST(ReaderAgainstScanf, TableInputs) {
    for (const ReaderCase& reader_case : reader_cases()) {
        SCOPED_TRACE(reader_case.name);
        if (!has_number_out_of_range(reader_case.input)) {
            expect_same_as_scanf(reader_case.input);
        }
    }
}

TEST(ReaderAgainstScanf, GeneratedInputs) {
    std::mt19937 random{20261215};  // NOLINT(cert-msc32-c,cert-msc51-cpp): reproducible on purpose
    int compared = 0;
    while (compared < 3000) {
        const std::string input = generated_input(random);
        if (has_number_out_of_range(input)) {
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
