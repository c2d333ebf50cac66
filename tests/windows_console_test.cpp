// The programs in turn on a console, its keys typed ahead, in line mode and
// out of it. Wine gives a program started at a terminal a console, so this
// test program runs with a terminal as its standard input, and starts the
// programs on its console.

#include <gtest/gtest.h>

#include <string>

#include "programs.hpp"
#include "windows_handles.hpp"

namespace {

struct ConsoleTurns {
    const char* name;
    DWORD mode;
    std::string first_report;
    std::string second_report;
    std::string keys_left;
};

TEST(WindowsConsole, ProgramsInTurnReadAsEachModeHandsTheKeys) {
    const std::string keys =
        "1 2 3 4 5 6 7 8 9 10 11 12\r21 22 23 24 25\r26 27 28 29 30 31 rest\r"
        "after\rEND\r";
    const ConsoleTurns rows[] = {
        // A read hands over a line: the line that holds the tenth number is
        // the program's, and the lines after it stay.
        {"line mode", ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT,
         "10\r\n9\r\n8\r\n", "30\r\n29\r\n28\r\n", "after\rEND\r"},
        // Each key is read as it comes: all after the key that ended the
        // tenth number stays.
        {"out of line mode", ENABLE_PROCESSED_INPUT, "10\r\n9\r\n8\r\n", "28\r\n27\r\n26\r\n",
         "29 30 31 rest\rafter\rEND\r"},
    };
    for (const ConsoleTurns& row : rows) {
        for (const Program& program : {ranksort, rankscan}) {
            SCOPED_TRACE(testing::Message() << row.name << ", " << program.name);
            const TypedConsole console{row.mode, keys};
            for (const std::string& report : {row.first_report, row.second_report}) {
                const WindowsRun run = run_program(program.path, console.handle());
                EXPECT_EQ(run.status, 0U);
                EXPECT_EQ(run.error, "");
                EXPECT_EQ(run.output, report);
            }
            EXPECT_EQ(console.keys_left(), row.keys_left);
        }
    }
}

}  // namespace
