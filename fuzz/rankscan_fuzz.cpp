// rankscan's logic on the fuzz input, against a model: place k holds the
// larger of the k-th greatest Value stored and 0 (0 where there is none).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "console/reader.hpp"
#include "console/stream_input.hpp"
#include "fuzz_input.hpp"
#include "running_top_three.hpp"

namespace {

[[nodiscard]] std::vector<console::Value> stored_values(const FailingText& text) {
    const ScriptedStream stream{script_of(text)};
    console::StreamInput input{stream.get()};
    console::ValueReader reader{input};
    std::vector<console::Value> values;
    for (int read = 0; read < rankscan::pass_count; ++read) {
        console::Value value = 0;
        if (reader.read(value) == console::ReadResult::stored) {
            values.push_back(value);
        }
    }
    return values;
}

}  // namespace

// The first two bytes choose where the reads fail, if they do; the rest is
// the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<FailingText> text = failing_text(data, size);
    if (!text) {
        return 0;
    }

    std::vector<console::Value> values = stored_values(*text);
    std::sort(values.begin(), values.end(), std::greater<>{});
    std::array<console::Value, 3> expected{};
    for (std::size_t place = 0; place < expected.size() && place < values.size(); ++place) {
        expected[place] = std::max(values[place], console::Value{0});
    }

    const ScriptedStream stream{script_of(*text)};
    console::StreamInput input{stream.get()};
    console::ValueReader reader{input};
    const rankscan::Places places = rankscan::scan_top_three(reader);
    require(places.first == expected[0]);
    require(places.second == expected[1]);
    require(places.third == expected[2]);
    return 0;
}
