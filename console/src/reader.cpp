#include "console/reader.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace console {
namespace {

// The portable build takes every byte through take_one, as an input that
// hands out one character at a time makes it do; the window scans below
// are then never entered.
#if defined(RANKS_PORTABLE_READER)
constexpr bool scan_in_place = false;
#else
constexpr bool scan_in_place = true;
#endif

[[nodiscard]] std::span<const unsigned char> window_of(const Input& input) noexcept {
    if constexpr (scan_in_place) {
        return input.window();
    }
    return {};
}

// Tab, line feed, vertical tab, form feed and carriage return are 9 to 13.
[[nodiscard]] constexpr bool is_white_space(int character) noexcept {
    return character == ' ' || (character >= '\t' && character <= '\r');
}

[[nodiscard]] constexpr bool is_digit(int character) noexcept {
    return character >= '0' && character <= '9';
}

[[nodiscard]] constexpr bool is_sign(int character) noexcept {
    return character == '+' || character == '-';
}

// The magnitudes are kept unsigned so that the most negative Value, whose
// magnitude no Value can hold, needs no special case.
constexpr std::uint32_t highest_magnitude = static_cast<std::uint32_t>(highest_value);
constexpr std::uint32_t lowest_magnitude = highest_magnitude + 1U;

// Appends one decimal digit, sticking at limit once the number passes it.
// The first test settles almost every digit: below limit / 10, no digit can
// carry the number past limit.
[[nodiscard]] constexpr std::uint32_t append_digit(std::uint32_t magnitude, int digit_character,
                                                   std::uint32_t limit) noexcept {
    const auto digit = static_cast<std::uint32_t>(digit_character - '0');
    if (magnitude < limit / 10U) {
        return magnitude * 10U + digit;
    }
    if (magnitude == limit / 10U && digit <= limit % 10U) {
        return magnitude * 10U + digit;
    }
    return limit;
}

[[nodiscard]] constexpr Value signed_value(std::uint32_t magnitude, bool negative) noexcept {
    const auto wide = static_cast<std::int64_t>(magnitude);
    return static_cast<Value>(negative ? -wide : wide);
}

}  // namespace

ReadResult ValueReader::read(Value& destination) noexcept {
    if (input_.has_ended()) {
        return ReadResult::ended;
    }
    int character = skip_white_space();
    if (character == EOF) {
        return ReadResult::ended;
    }
    const bool negative = character == '-';
    if (is_sign(character)) {
        character = input_.take_one();
        if (character == EOF) {
            return ReadResult::ended;
        }
    }
    if (!is_digit(character)) {
        put_back(character);
        return ReadResult::blocked;
    }
    const std::uint32_t magnitude =
        take_digits(character, negative ? lowest_magnitude : highest_magnitude);
    destination = signed_value(magnitude, negative);
    return ReadResult::stored;
}

// Long runs of white space and digits are scanned in the input's window;
// take_one is needed only where the window runs out.
int ValueReader::skip_white_space() noexcept {
    for (;;) {
        const auto bytes = window_of(input_);
        const auto stop = std::find_if_not(bytes.begin(), bytes.end(), is_white_space);
        input_.take(static_cast<std::size_t>(stop - bytes.begin()));
        const int character = input_.take_one();
        if (!is_white_space(character)) {
            return character;
        }
    }
}

std::uint32_t ValueReader::take_digits(int first_digit, std::uint32_t limit) noexcept {
    std::uint32_t magnitude = append_digit(0, first_digit, limit);
    for (;;) {
        const auto bytes = window_of(input_);
        auto next = bytes.begin();
        for (; next != bytes.end() && is_digit(*next) && magnitude != limit; ++next) {
            magnitude = append_digit(magnitude, *next, limit);
        }
        if (magnitude == limit) {
            // No further digit can change a number that has reached the limit.
            next = std::find_if_not(next, bytes.end(), is_digit);
        }
        input_.take(static_cast<std::size_t>(next - bytes.begin()));
        if (next != bytes.end()) {
            return magnitude;  // the byte after the digits is still in the window, untaken
        }
        const int character = input_.take_one();
        if (!is_digit(character)) {
            put_back(character);
            return magnitude;
        }
        magnitude = append_digit(magnitude, character, limit);
    }
}

void ValueReader::put_back(int character) noexcept {
    if (character != EOF) {
        input_.put_back();
    }
}

}  // namespace console
