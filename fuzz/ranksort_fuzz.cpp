// ranksort's logic on the fuzz input, against a model: the Report is the
// three greatest of the ten slots as read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "console/reader.hpp"
#include "fuzz_stream.hpp"
#include "sorting_report.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FuzzStream stream{data, size};
    console::ValueReader reader{stream.get()};
    ranksort::Slots slots = ranksort::read_slots(reader);

    ranksort::Slots model = slots;
    std::partial_sort(model.begin(), model.begin() + ranksort::reported_count, model.end(),
                      std::greater<>{});

    ranksort::Slots sorted = slots;
    ranksort::sort_descending(sorted);
    require(std::is_sorted(sorted.begin(), sorted.end(), std::greater<>{}));
    require(std::is_permutation(sorted.begin(), sorted.end(), slots.begin()));
    require(std::equal(model.begin(), model.begin() + ranksort::reported_count, sorted.begin()));
    return 0;
}
