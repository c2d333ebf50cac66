// Both programs' logic on the fuzz input, against one model of the ten
// reads, read independently of them: ranksort's Report is the three
// greatest of the ten, where a read that stored nothing counts as the
// lowest Value; in rankscan's, place k holds the larger of the k-th
// greatest Value stored and 0 (0 where there is none).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "console/reader.hpp"
#include "fuzz_input.hpp"
#include "running_top_three.hpp"
#include "sorting_report.hpp"
#include "stream_input.hpp"

namespace {

static_assert(ranksort::slot_count == rankscan::pass_count,
              "the model makes the reads of both programs");

// What each of the ten reads stored, if anything.
using Reads = std::array<std::optional<console::Value>, ranksort::slot_count>;

[[nodiscard]] Reads model_reads(const FailingText& text) {
    const FailingTextStream stream{text};
    console::StreamInput input{stream.get()};
    console::ValueReader reader{input};
    Reads reads{};
    for (std::optional<console::Value>& read : reads) {
        console::Value value = 0;
        if (reader.read(value) == console::ReadResult::stored) {
            read = value;
        }
    }
    return reads;
}

void check_ranksort(const FailingText& text, const Reads& reads) {
    ranksort::Slots model{};
    std::transform(reads.begin(), reads.end(), model.begin(),
                   [](const std::optional<console::Value>& read) {
                       return read.value_or(console::lowest_value);
                   });
    const FailingTextStream stream{text};
    console::StreamInput input{stream.get()};
    console::ValueReader reader{input};
    const ranksort::Slots slots = ranksort::read_slots(reader);
    require(slots == model);

    ranksort::Slots sorted = slots;
    ranksort::sort_descending(sorted);
    require(std::is_sorted(sorted.begin(), sorted.end(), std::greater<>{}));
    require(std::is_permutation(sorted.begin(), sorted.end(), model.begin()));
    // The three that the Report shows.
    constexpr std::ptrdiff_t reported = 3;
    std::partial_sort(model.begin(), model.begin() + reported, model.end(), std::greater<>{});
    require(std::equal(model.begin(), model.begin() + reported, sorted.begin()));
}

void check_rankscan(const FailingText& text, const Reads& reads) {
    std::vector<console::Value> stored;
    for (const std::optional<console::Value>& read : reads) {
        if (read) {
            stored.push_back(*read);
        }
    }
    std::sort(stored.begin(), stored.end(), std::greater<>{});
    std::array<console::Value, 3> expected{};
    for (std::size_t place = 0; place < expected.size() && place < stored.size(); ++place) {
        expected[place] = std::max(stored[place], console::Value{0});
    }

    const FailingTextStream stream{text};
    console::StreamInput input{stream.get()};
    console::ValueReader reader{input};
    const rankscan::Places places = rankscan::scan_top_three(reader);
    require(places.first == expected[0]);
    require(places.second == expected[1]);
    require(places.third == expected[2]);
}

}  // namespace

// The first two bytes choose where the reads fail, if they do; the rest is
// the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<FailingText> text = failing_text(data, size);
    if (!text) {
        return 0;
    }
    const Reads reads = model_reads(*text);
    check_ranksort(*text, reads);
    check_rankscan(*text, reads);
    return 0;
}
