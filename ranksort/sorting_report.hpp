#pragma once

#include <array>
#include <cstddef>

#include "console/reader.hpp"
#include "console/value.hpp"

namespace ranksort {

inline constexpr std::size_t slot_count = 10;

using Slots = std::array<console::Value, slot_count>;

// Three-way comparison for std::qsort over Values: positive when the second
// is greater, so that the greatest sorts first. Never subtracts, so it is
// right for every pair of Values.
[[nodiscard]] int compare_descending(const void* first, const void* second) noexcept;

// Makes one read into each slot in turn. A slot whose read stores nothing
// keeps the lowest Value, which outranks no Value that was read.
[[nodiscard]] Slots read_slots(console::ValueReader& numbers) noexcept;

void sort_descending(Slots& slots) noexcept;

}  // namespace ranksort
