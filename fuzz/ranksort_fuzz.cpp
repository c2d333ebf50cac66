// ranksort's logic on the fuzz input, against a model read independently of
// it: the Report is the three greatest of the ten reads, where a read that
// stored nothing counts as the lowest Value.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "console/reader.hpp"
#include "console/stream_input.hpp"
#include "fuzz_input.hpp"
#include "sorting_report.hpp"

namespace {

[[nodiscard]] ranksort::Slots model_slots(const FailingText& text) {
    const ScriptedStream stream{script_of(text)};
    console::StreamInput input{stream.get()};
    console::ValueReader reader{input};
    ranksort::Slots slots{};
    for (console::Value& slot : slots) {
        console::Value value = 0;
        slot = reader.read(value) == console::ReadResult::stored ? value : console::lowest_value;
    }
    return slots;
}

}  // namespace

// The first two bytes choose where the reads fail, if they do; the rest is
// the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<FailingText> text = failing_text(data, size);
    if (!text) {
        return 0;
    }

    ranksort::Slots model = model_slots(*text);

    const ScriptedStream stream{script_of(*text)};
    console::StreamInput input{stream.get()};
    console::ValueReader reader{input};
    const ranksort::Slots slots = ranksort::read_slots(reader);
    require(slots == model);

    ranksort::Slots sorted = slots;
    ranksort::sort_descending(sorted);
    require(std::is_sorted(sorted.begin(), sorted.end(), std::greater<>{}));
    require(std::is_permutation(sorted.begin(), sorted.end(), model.begin()));
    std::partial_sort(model.begin(), model.begin() + ranksort::reported_count, model.end(),
                      std::greater<>{});
    require(std::equal(model.begin(), model.begin() + ranksort::reported_count, sorted.begin()));
    return 0;
}
