#pragma once

// Texts that the process tests feed the programs, and what a text mode
// makes of what they write.

#include <string>
#include <string_view>

// The numbers from first to last, each followed by the separator.
[[nodiscard]] inline std::string numbers(int first, int last, std::string_view separator) {
    std::string text;
    for (int number = first; number <= last; ++number) {
        text += std::to_string(number);
        text += separator;
    }
    return text;
}

// The text as a text mode that ends lines with "\r\n" writes it.
[[nodiscard]] inline std::string with_crlf(std::string_view text) {
    std::string converted;
    for (const char character : text) {
        if (character == '\n') {
            converted += '\r';
        }
        converted += character;
    }
    return converted;
}
