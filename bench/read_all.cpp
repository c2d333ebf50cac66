// Reads standard input to its end as the programs read it, and writes how
// many numbers it stored and their sum: the reader's throughput, measured
// from outside, for each C library the programs are built against.

#include <cstdint>
#include <cstdio>

#include "console/reader.hpp"
#include "console/standard_streams.hpp"

int main() {
    console::StandardInput standard_input{};
    console::ValueReader reader{standard_input};
    std::uint64_t count = 0;
    std::int64_t sum = 0;
    console::Value value = 0;
    console::ReadResult result = reader.read(value);
    for (; result != console::ReadResult::ended; result = reader.read(value)) {
        if (result == console::ReadResult::blocked) {
            return 1;  // the inputs here are numbers only
        }
        ++count;
        sum += value;
    }
    std::printf("%llu numbers, sum %lld\n", static_cast<unsigned long long>(count),
                static_cast<long long>(sum));
    return 0;
}
