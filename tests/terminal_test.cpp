// A terminal keeps what follows the tenth number in every mode: a line in
// canonical mode is the reader's, and the next line stays.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.hpp"
#include "descriptor_sources.hpp"
#include "descriptor_text.hpp"
#include "next_reader.hpp"
#include "programs.hpp"
#include "test_streams.hpp"
#include "test_texts.hpp"

namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;

// A terminal in canonical mode hands over a line per read: the line of the
// tenth number is the program's, and the lines after it are left for the
// shell. Out of canonical mode, and on a pseudo-terminal's master side,
// what has come is read a byte at a time, so that only the character that
// ended the tenth number is gone.
TEST_P(NextReader, TerminalKeepsWhatFollowsTheTenthNumberInEveryMode) {
    if (const std::string why = why_no_pseudo_terminal(); !why.empty()) {
        GTEST_SKIP() << "no pseudo-terminal here: " << why;
    }
    enum class Mode { canonical, raw, cbreak, master_side };
    struct Row {
        const char* name;
        Mode mode;
        std::string_view rest;
    };
    // The master side reads what the terminal's side writes, each line end
    // made \r\n; it reports the terminal's mode, here canonical.
    for (const Row& row :
         {Row{"canonical", Mode::canonical, "12 13\n"}, Row{"raw", Mode::raw, "11\n12 13\n"},
          Row{"cbreak", Mode::cbreak, "11\n12 13\n"},
          Row{"the master side", Mode::master_side, "11\r\n12 13\r\n"}}) {
        SCOPED_TRACE(row.name);
        PseudoTerminal terminal;
        termios mode{};
        ASSERT_EQ(::tcgetattr(terminal.program_end(), &mode), 0);
        ASSERT_NE(mode.c_lflag & ICANON, 0U);
        if (row.mode == Mode::raw) {
            ::cfmakeraw(&mode);
        } else if (row.mode == Mode::cbreak) {
            mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        }
        ASSERT_EQ(::tcsetattr(terminal.program_end(), TCSANOW, &mode), 0);
        const bool master_side = row.mode == Mode::master_side;
        const int writer = master_side ? terminal.program_end() : terminal.terminal_end();
        const int reader = master_side ? terminal.terminal_end() : terminal.program_end();
        write_all(writer, "1 2 3 4 5\n6 7 8 9 10 11\n12 13\n");
        EXPECT_EQ(run_on(reader), "10\n9\n8\n");
        EXPECT_EQ(read_for(reader, 100ms), row.rest);
    }
}

// A line that ends right after the tenth number, sent with Ctrl-D and no
// line feed, ends no number: the program reads the next line to see
// whether the number goes on, and here it does.
TEST_P(NextReader, TerminalLineEndedRightAfterTheTenthNumberReadsTheNextLine) {
    if (const std::string why = why_no_pseudo_terminal(); !why.empty()) {
        GTEST_SKIP() << "no pseudo-terminal here: " << why;
    }
    PseudoTerminal terminal;
    write_all(terminal.terminal_end(), "1 2 3 4 5 6 7 8 9 10\x04");
    write_all(terminal.terminal_end(), "5 11\n12\n");
    EXPECT_EQ(run_on(terminal.program_end()), "105\n9\n8\n");
    EXPECT_EQ(read_for(terminal.program_end(), 100ms), "12\n");
}

// Arguments are ignored, --help too: at a terminal the program waits for
// its numbers as in any run, and Ctrl-D at the start of a line ends them.
TEST_P(NextReader, HelpAtATerminalWaitsForNumbersUntilCtrlD) {
    if (const std::string why = why_no_pseudo_terminal(); !why.empty()) {
        GTEST_SKIP() << "no pseudo-terminal here: " << why;
    }
    PseudoTerminal terminal;
    write_all(terminal.terminal_end(), "\x04");
    const Outcome outcome =
        run(command(program(), {"--help"}), "", {.input = Stream::from(terminal.program_end())});
    EXPECT_EQ(outcome.output, program().report_of_nothing);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.exit_status(), 0);
}

}  // namespace
