// The sorting program's comparison, pair by pair across the whole range,
// where a process test sees only the order it makes. The running top three
// is held against a model by the programs' fuzz target and the Report table.

#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "console/value.hpp"
#include "sorting_report.hpp"

namespace {

using console::Value;
constexpr Value lowest = std::numeric_limits<Value>::min();
constexpr Value highest = std::numeric_limits<Value>::max();

[[nodiscard]] int sign(int number) {
    return static_cast<int>(number > 0) - static_cast<int>(number < 0);
}

// A comparison that subtracts gets these wrong: the difference overflows.
TEST(Logic, SignIsRightAcrossTheWholeRange) {
    struct Pair {
        Value first;
        Value second;
        int expected_sign;
    };
    const std::array<Pair, 9> pairs = {{
        {lowest, highest, 1},
        {highest, lowest, -1},
        {lowest, 1, 1},
        {1, lowest, -1},
        {-1, highest, 1},
        {highest, -1, -1},
        {lowest, lowest, 0},
        {highest, highest, 0},
        {0, 0, 0},
    }};
    for (const Pair& pair : pairs) {
        EXPECT_EQ(sign(ranksort::compare_descending(&pair.first, &pair.second)), pair.expected_sign)
            << pair.first << " against " << pair.second;
    }
}

}  // namespace
