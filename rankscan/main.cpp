// rankscan: reads ten numbers from standard input, keeping a running top
// three whose places start at 0, and writes the three places, greatest first.

#include "console/reader.hpp"
#include "console/report_writer.hpp"
#include "console/run_status.hpp"
#include "console/standard_streams.hpp"
#include "running_top_three.hpp"

int main() {
    console::StandardInput standard_input{};
    console::ValueReader numbers{standard_input, rankscan::pass_count};
    const rankscan::Places places = rankscan::scan_top_three(numbers);
    numbers.leave_rest();

    console::StandardOutput standard_output{};
    console::ReportWriter report{standard_output};
    report.write_lines(places.first, places.second, places.third);
    return console::finish_run("rankscan", numbers.error_number(), report);
}
