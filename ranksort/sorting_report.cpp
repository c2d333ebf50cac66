/*
 * Fills a fixed array from the reader and orders it in place with the C library's qsort, through a
 * comparison that yields 1, 0 or -1.
 */
#include "sorting_report.hpp"

#include <cstdlib>

namespace ranksort {

int compare_descending(const void* first, const void* second) noexcept {
    const console::Value first_value = *static_cast<const console::Value*>(first);
    const console::Value second_value = *static_cast<const console::Value*>(second);
    return static_cast<int>(second_value > first_value) -
           static_cast<int>(second_value < first_value);
}

Slots read_slots(console::ValueReader& numbers) noexcept {
    Slots slots{};
    // Slots left at 0 would outrank negative numbers that were read.
    slots.fill(console::lowest_value);
    for (console::Value& slot : slots) {
        numbers.read(slot);
    }
    return slots;
}

void sort_descending(Slots& slots) noexcept {
    std::qsort(slots.data(), slots.size(), sizeof(console::Value), compare_descending);
}

}  // namespace ranksort
