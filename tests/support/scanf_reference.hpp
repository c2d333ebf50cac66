#pragma once

// What the reader is held against: the C library's own fscanf("%d"), and the
// one rule for where the two may differ. Shared by the tests and the fuzz
// targets.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "console/reader.hpp"

namespace scanf_reference {

// One "%d" conversion by the C library's own fscanf. On Windows that is the
// system's msvcrt: C++ code of mingw-w64 otherwise gets mingw-w64's own.
[[nodiscard]] inline int library_scan(std::FILE* stream, int& value) {
#if defined(_WIN32)
    return __ms_fscanf(stream, "%d", &value);  // NOLINT(cert-err34-c)
#else
    return std::fscanf(stream, "%d", &value);  // NOLINT(cert-err34-c)
#endif
}

// These take text apart with remove_prefix and remove_suffix, never with
// substr, whose range check throws: the plain checks link no C++ runtime.

// Whether the number with these digits and sign lies within the range of a
// Value; outside it, the C library's result is undefined.
[[nodiscard]] inline bool in_range(bool negative, std::string_view digits) {
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    const std::string_view limit = negative ? "2147483648" : "2147483647";
    return digits.size() < limit.size() || (digits.size() == limit.size() && digits <= limit);
}

// Whether some number in the text lies outside that range. A number is a run
// of digits, with the sign right before it if there is one.
[[nodiscard]] inline bool has_number_out_of_range(std::string_view text) {
    constexpr std::string_view digits = "0123456789";
    std::size_t start = text.find_first_of(digits);
    while (start != std::string_view::npos) {
        const std::size_t end = std::min(text.find_first_not_of(digits, start), text.size());
        const bool negative = start > 0 && text[start - 1] == '-';
        std::string_view number = text;
        number.remove_suffix(text.size() - end);
        number.remove_prefix(start);
        if (!in_range(negative, number)) {
            return true;
        }
        start = text.find_first_of(digits, end);
    }
    return false;
}

// The places where the reader and the C library may differ, once the whole
// input is consumed: the reader says the input ended (-1) where fscanf says
// nothing was converted (0), because of the input's last byte.
enum class Difference {
    none,
    // A sign: C says 0, since the sign was read; the reader reports the end
    // of the input, which is what a caller needs to know. The GNU C
    // library, musl and msvcrt all say 0 here.
    sign_at_the_end,
    // On Windows, white space: Wine's msvcrt says 0, since it read white
    // space; C says EOF, as the reader does, for an input that ends before
    // anything could be converted.
    white_space_at_the_end,
};

[[nodiscard]] constexpr std::string_view reason(Difference difference) {
    switch (difference) {
        case Difference::sign_at_the_end:
            return "a sign at the very end: the reader reports the end, C a failed conversion";
        case Difference::white_space_at_the_end:
            return "white space at the very end: msvcrt under Wine says 0 where C says EOF";
        case Difference::none:
            break;
    }
    return "none";
}

// Which allowed difference, if any, explains the two results of a read.
[[nodiscard]] inline Difference allowed_difference(console::ReadResult ours, int theirs,
                                                   std::string_view input) {
    if (ours != console::ReadResult::ended || theirs != 0 || input.empty()) {
        return Difference::none;
    }
    const char last = input.back();
    if (last == '+' || last == '-') {
        return Difference::sign_at_the_end;
    }
#if defined(_WIN32)
    if (std::string_view{" \t\n\v\f\r"}.find(last) != std::string_view::npos) {
        return Difference::white_space_at_the_end;
    }
#endif
    return Difference::none;
}

[[nodiscard]] inline bool may_differ(console::ReadResult ours, int theirs, std::string_view input) {
    return allowed_difference(ours, theirs, input) != Difference::none;
}

}  // namespace scanf_reference
