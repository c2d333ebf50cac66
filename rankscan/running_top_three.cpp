/*
 * Keeps three descending places by insertion: a candidate carried down the places settles where it
 * is greater, and the value it displaces travels on.
 */
#include "running_top_three.hpp"

#include <utility>

namespace rankscan {
namespace {

void exchange_if_less(console::Value& place, console::Value& candidate) noexcept {
    if (place < candidate) {
        std::swap(place, candidate);
    }
}

}  // namespace

// With places 9, 5, 2 and candidate 7, 9 stays, 7 takes second, 5 takes third and 2 is left.
void carry_down(Places& places, console::Value& candidate) noexcept {
    exchange_if_less(places.first, candidate);
    exchange_if_less(places.second, candidate);
    exchange_if_less(places.third, candidate);
}

Places scan_top_three(console::ValueReader& numbers) noexcept {
    Places places;
    console::Value candidate = 0;
    std::size_t count = 0;
    do {
        numbers.read(candidate);
        carry_down(places, candidate);
        ++count;
    } while (count < pass_count);
    return places;
}

}  // namespace rankscan
