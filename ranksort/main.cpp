// ranksort: reads ten numbers from standard input, sorts them and writes the
// three greatest, one per line, greatest first.

#include <cstddef>
#include <cstdio>

#include "console/reader.hpp"
#include "console/report_writer.hpp"
#include "console/run_status.hpp"
#include "sorting_report.hpp"

int main() {
    console::ValueReader input{stdin};
    ranksort::Slots slots = ranksort::read_slots(input);

    ranksort::sort_descending(slots);

    console::ReportWriter output{stdout};
    for (std::size_t slot = 0; slot < ranksort::reported_count; ++slot) {
        output.write_line(slots[slot]);
    }
    return console::finish_run("ranksort", input, output);
}
