#pragma once

// Reads an input to its end as the programs read it, and writes how many
// numbers it stored and their sum, so that nothing is optimized away.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console/input.hpp"
#include "console/reader.hpp"

[[nodiscard]] inline int read_to_end(console::Input& input) {
    console::ValueReader reader{input};
    std::uint64_t count = 0;
    std::int64_t sum = 0;
    console::Value value = 0;
    console::ReadResult result = reader.read(value);
    for (; result != console::ReadResult::ended; result = reader.read(value)) {
        if (result == console::ReadResult::blocked) {
            return EXIT_FAILURE;  // the inputs here are numbers only
        }
        ++count;
        sum += value;
    }
    std::printf("%llu numbers, sum %lld\n", static_cast<unsigned long long>(count),
                static_cast<long long>(sum));
    return EXIT_SUCCESS;
}
