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

// Whether the number with these digits and sign lies within the range of a
// Value; outside it, the C library's result is undefined.
[[nodiscard]] inline bool in_range(bool negative, std::string_view digits) {
    const std::size_t first_significant = digits.find_first_not_of('0');
    digits = first_significant == std::string_view::npos ? std::string_view{}
                                                         : digits.substr(first_significant);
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
        if (!in_range(negative, text.substr(start, end - start))) {
            return true;
        }
        start = text.find_first_of(digits, end);
    }
    return false;
}

// The one place where the reader and the C library may differ, once the whole
// input is consumed: the reader says the input ended (-1) where fscanf says
// nothing was converted (0), because of the input's last byte:
// - a sign: C says 0, since the sign was read; the reader reports the end of
//   the input, which is what a caller needs to know;
// - on Windows, white space: Wine's msvcrt says 0, since it read white space;
//   C says EOF, as the reader does, for an input that ends before anything
//   could be converted.
[[nodiscard]] inline bool may_differ(console::ReadResult ours, int theirs, std::string_view input) {
#if defined(_WIN32)
    constexpr std::string_view last_bytes = "+- \t\n\v\f\r";
#else
    constexpr std::string_view last_bytes = "+-";
#endif
    return ours == console::ReadResult::ended && theirs == 0 && !input.empty() &&
           last_bytes.find(input.back()) != std::string_view::npos;
}

}  // namespace scanf_reference
