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
#include <thread>
#include <utility>
#include <vector>

#include "child_process.hpp"
#include "descriptor_sources.hpp"
#include "descriptor_text.hpp"
#include "next_reader.hpp"
#include "one_call_replaced.hpp"
#include "posix/descriptor_input_room.hpp"
#include "programs.hpp"
#include "test_streams.hpp"
#include "test_texts.hpp"
#include "whole_reads.hpp"

namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;

// A terminal's mode as the test sets it: canonical, with EXTPROC as the
// pseudo-terminal of a server that edits lines on the far side has it, raw,
// or cbreak (-icanon).
enum class TerminalMode { canonical, extproc, raw, cbreak };

void set_mode(int terminal, TerminalMode wanted) {
    termios mode{};
    ASSERT_EQ(::tcgetattr(terminal, &mode), 0);
    switch (wanted) {
        case TerminalMode::canonical:
            break;
        case TerminalMode::extproc:
            mode.c_lflag |= EXTPROC;
            break;
        case TerminalMode::raw:
            ::cfmakeraw(&mode);
            break;
        case TerminalMode::cbreak:
            mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
            break;
    }
    ASSERT_EQ(::tcsetattr(terminal, TCSANOW, &mode), 0);
}
class TerminalInTurn : public ProgramsInTurn {};
INSTANTIATE_TEST_SUITE_P(Programs, TerminalInTurn, each_program(), name_of_program);

// A terminal in canonical mode hands over a line per read: the line of the
// tenth number is the program's, and the lines after it are left for the
// shell. Out of canonical mode, and on a pseudo-terminal's master side,
// what has come is read a byte at a time, so that only the character that
// ended the tenth number is gone.
TEST_P(TerminalInTurn, TerminalKeepsWhatFollowsTheTenthNumberInEveryMode) {
    if (const std::string why = why_no_pseudo_terminal(); !why.empty()) {
        GTEST_SKIP() << "no pseudo-terminal here: " << why;
    }
    struct Row {
        const char* name;
        TerminalMode mode;
        bool master_side;
        std::string_view rest;
    };
    // The master side reads what the terminal's side writes, each line end
    // made \r\n; it reports the terminal's mode, here canonical.
    for (const Row& row :
         {Row{"canonical", TerminalMode::canonical, false, "12 13\n"},
          Row{"raw", TerminalMode::raw, false, "11\n12 13\n"},
          Row{"cbreak", TerminalMode::cbreak, false, "11\n12 13\n"},
          Row{"the master side", TerminalMode::canonical, true, "11\r\n12 13\r\n"}}) {
        SCOPED_TRACE(row.name);
        PseudoTerminal terminal;
        termios mode{};
        ASSERT_EQ(::tcgetattr(terminal.program_end(), &mode), 0);
        ASSERT_NE(mode.c_lflag & ICANON, 0U);
        set_mode(terminal.program_end(), row.mode);
        const bool master_side = row.master_side;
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
TEST_P(TerminalInTurn, TerminalLineEndedRightAfterTheTenthNumberReadsTheNextLine) {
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
TEST_P(TerminalInTurn, HelpAtATerminalWaitsForNumbersUntilCtrlD) {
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

// Three lines queued, the first with the ten numbers, in a mode set before
// the program starts or while it waits for them, as another process on the
// same terminal may set it: the lines after the first stay for the next
// reader, in every mode, and in canonical mode the rest of the first line
// is the program's; out of it, everything after the character that ended
// the tenth number stays. Under EXTPROC, a read hands over all that is
// queued, lines or not.
TEST_P(TerminalInTurn, TerminalWhoseModeChangesKeepsTheLinesAfterTheTenthNumber) {
    if (const std::string why = why_no_pseudo_terminal(); !why.empty()) {
        GTEST_SKIP() << "no pseudo-terminal here: " << why;
    }
    struct Row {
        const char* name;
        TerminalMode mode;
        bool while_it_waits;
        std::string_view rest;
    };
    constexpr std::string_view lines = "1 2 3 4 5 6 7 8 9 10 11\n12 13\n14 15\n";
    for (const Row& row : {Row{"EXTPROC", TerminalMode::extproc, false, "12 13\n14 15\n"},
                           Row{"made EXTPROC", TerminalMode::extproc, true, "12 13\n14 15\n"},
                           Row{"made raw", TerminalMode::raw, true, "11\n12 13\n14 15\n"},
                           Row{"made cbreak", TerminalMode::cbreak, true, "11\n12 13\n14 15\n"}}) {
        SCOPED_TRACE(row.name);
        PseudoTerminal terminal;
        if (!row.while_it_waits) {
            set_mode(terminal.program_end(), row.mode);
            write_all(terminal.terminal_end(), lines);
        }
        ConnectedEnds output{Holder::pipe};
        const pid_t child = spawn({command(program()), Stream::from(terminal.program_end()),
                                   Stream::from(output.write_end()), Stream::from(STDERR_FILENO)});
        output.close_write_end();
        if (row.while_it_waits) {
            std::this_thread::sleep_for(200ms);  // placed, and waiting for the numbers
            set_mode(terminal.program_end(), row.mode);
            write_all(terminal.terminal_end(), lines);
        }
        EXPECT_EQ(read_to_end(output.read_end()), "10\n9\n8\n");
        const int status = wait_for(child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(read_for(terminal.program_end(), 100ms), row.rest);
    }
}

// What the terminal calls say of a pseudo-terminal's side, where a sandbox
// refuses TIOCGPTN.
int terminal_number_refusal = 0;

// A pseudo-terminal's master side is known by its device, also where a
// sandbox refuses TIOCGPTN, with any error: it is read a byte at a time,
// and the lines that its terminal wrote after the tenth number stay. A
// terminal's side, whose TIOCGPTN fails with ENOTTY as a terminal's does,
// is a terminal; refused with another error, its side is unknown, and read
// as an input of unknown kind, a byte at a time, its loss told.
TEST(Terminal, SideIsKnownByItsDeviceWhereTheTerminalNumberIsRefused) {
    if (const std::string why = why_no_pseudo_terminal(); !why.empty()) {
        GTEST_SKIP() << "no pseudo-terminal here: " << why;
    }
    const console::SystemCalls calls =
        with_call_replaced(console::system_calls(), &console::SystemCalls::pseudo_terminal_number,
                           [](int /*descriptor*/, unsigned int* /*number*/) {
                               errno = terminal_number_refusal;
                               return -1;
                           });
    for (const int refusal : {EPERM, ENOSYS, EACCES, EINVAL, ENOTTY}) {
        SCOPED_TRACE(refusal);
        terminal_number_refusal = refusal;
        const PseudoTerminal terminal;
        console::Placement master = console::placement_of(terminal.terminal_end(), calls);
        EXPECT_EQ(master.kind, console::InputKind::byte_by_byte);
        EXPECT_EQ(master.cannot_leave_because, 0);
        const console::Placement side = console::placement_of(terminal.program_end(), calls);
        EXPECT_EQ(side.kind,
                  refusal == ENOTTY ? console::InputKind::terminal : console::InputKind::unknown);
        EXPECT_EQ(side.cannot_leave_because, refusal == ENOTTY ? 0 : refusal);

        // The input reads twelve numbers here.
        write_all(terminal.program_end(), "1 2 3 4 5 6 7 8 9 10 11 12 13\n14 15\n");
        Reads ours;
        {
            TestInput input{terminal.terminal_end(), std::move(master), calls};
            ours = read_with(input, true);
        }
        EXPECT_EQ(ours.error_number, 0);
        EXPECT_EQ(read_for(terminal.terminal_end(), 100ms), "13\r\n14 15\r\n");
    }
}

}  // namespace
