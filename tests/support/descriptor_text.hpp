#pragma once

// What is left in a descriptor, as text, for the tests that have strings.

#include <array>
#include <string>

#include "descriptor_sources.hpp"

// Reads until the end of the input, as its next reader would.
[[nodiscard]] inline std::string read_to_end(int descriptor) {
    std::string text;
    std::array<char, 4096> chunk{};
    for (ssize_t count = 0; (count = read_chunk(descriptor, chunk)) > 0;) {
        text.append(chunk.data(), static_cast<std::size_t>(count));
    }
    return text;
}
