// ranksort: reads ten numbers from standard input, sorts them and writes the
// three greatest, one per line, greatest first.

#include "console/reader.hpp"
#include "console/report_writer.hpp"
#include "console/run_status.hpp"
#include "console/standard_streams.hpp"
#include "sorting_report.hpp"

int main() {
    console::StandardInput standard_input{};
    console::ValueReader numbers{standard_input, ranksort::slot_count};
    ranksort::Slots slots = ranksort::read_slots(numbers);
    numbers.leave_rest();

    ranksort::sort_descending(slots);

    console::StandardOutput standard_output{};
    console::ReportWriter report{standard_output};
    report.write_lines(slots[0], slots[1], slots[2]);
    return console::finish_run("ranksort", numbers.error_number(), report);
}
