// ranksort: reads ten numbers from standard input, sorts them and writes the
// three greatest, one per line, greatest first.

#include <cstddef>

#include "console/reader.hpp"
#include "console/report_writer.hpp"
#include "console/run_status.hpp"
#include "console/standard_streams.hpp"
#include "sorting_report.hpp"

int main() {
    console::StandardInput standard_input{};
    console::ValueReader numbers{standard_input, ranksort::slot_count};
    ranksort::Slots slots = ranksort::read_slots(numbers);
    // Before the first write: a program killed while writing still leaves
    // the rest of the input for the next reader.
    numbers.leave_rest();

    ranksort::sort_descending(slots);

    console::StandardOutput standard_output{};
    console::ReportWriter report{standard_output};
    for (std::size_t slot = 0; slot < ranksort::reported_count; ++slot) {
        report.write_line(slots[slot]);
    }
    return console::finish_run("ranksort", numbers, report);
}
