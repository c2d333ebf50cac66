#pragma once

#include <cstddef>

#include "console/reader.hpp"
#include "console/value.hpp"

namespace rankscan {

inline constexpr std::size_t pass_count = 10;

// The running top three, greatest first. The places start at 0, so a Value
// below 0 never takes one.
struct Places {
    console::Value first = 0;
    console::Value second = 0;
    console::Value third = 0;
};

// One pass: carries candidate down through first, second and third, swapping
// wherever the place is strictly less. Afterwards the places hold the three
// greatest of the four Values, and candidate the one pushed out.
void carry_down(Places& places, console::Value& candidate) noexcept;

// Makes ten reads and one pass after each. A read that stores nothing leaves
// candidate as the previous pass did (at most third, so no place changes);
// before the first read it holds 0, which changes no place either.
[[nodiscard]] Places scan_top_three(console::ValueReader& numbers) noexcept;

}  // namespace rankscan
