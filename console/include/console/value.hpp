#pragma once

#include <cstdint>
#include <limits>

namespace console {

// Every number read, held and written is one of these.
using Value = std::int32_t;

inline constexpr Value lowest_value = std::numeric_limits<Value>::min();
inline constexpr Value highest_value = std::numeric_limits<Value>::max();

}  // namespace console
