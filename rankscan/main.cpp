// rankscan: reads ten numbers from standard input, keeping a running top
// three whose places start at 0, and writes the three places, greatest first.

#include <cstdio>

#include "console/reader.hpp"
#include "console/report_writer.hpp"
#include "console/run_status.hpp"
#include "running_top_three.hpp"

int main() {
    console::ValueReader input{stdin};
    const rankscan::Places places = rankscan::scan_top_three(input);

    console::ReportWriter output{stdout};
    output.write_lines(places.first, places.second, places.third);
    return console::finish_run("rankscan", input, output);
}
