// What the programs leave for the next reader of their standard input on
// Windows, through Windows' own files and pipes, as a Windows script runs
// them in turn on one handle; and how they tell that their standard output
// failed.

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/run_status.hpp"
#include "programs.hpp"
#include "test_texts.hpp"
#include "windows_handles.hpp"

namespace {

constexpr WindowsHolder holders[] = {WindowsHolder::file,
                                     WindowsHolder::anonymous_pipe,
                                     WindowsHolder::named_pipe,
                                     WindowsHolder::slow_pipe,
                                     WindowsHolder::non_blocking_pipe,
                                     WindowsHolder::non_blocking_named_pipe,
                                     WindowsHolder::message_pipe};

class WindowsNextReader : public testing::TestWithParam<Program> {
  protected:
    [[nodiscard]] const Program& program() const { return GetParam(); }

    // Runs the program on the handle, as one of the programs in a row that
    // read it in turn, and expects a clean run.
    [[nodiscard]] std::string run_on(HANDLE input) const {
        const WindowsRun run = run_program(program().path, input);
        EXPECT_EQ(run.status, 0U);
        EXPECT_EQ(run.error, "");
        return run.output;
    }
};

INSTANTIATE_TEST_SUITE_P(Programs, WindowsNextReader, testing::Values(ranksort, rankscan),
                         [](const testing::TestParamInfo<Program>& info) {
                             return std::string{info.param.name};
                         });

// A program's Report, each as ReportCase holds them; empty for the Report
// of nothing read.
struct Reports {
    std::string_view ranksort;
    std::string_view rankscan;
};

struct Turns {
    const char* name;
    std::string text;
    std::vector<Reports> reports;  // one for each program in turn
    std::string rest;              // what the last program leaves
};

[[nodiscard]] Reports both(std::string_view report) {
    return {report, report};
}

[[nodiscard]] std::vector<Turns> turns() {
    // A line end split across the 64 KiB that a look reads at most: the
    // carriage return is its last byte, and the line feed the first of the
    // next.
    std::string across{numbers(1, 5, " ")};
    across.append(console::Input::look_capacity - 1 - across.size(), ' ');
    across += "\r\n";
    across += numbers(6, 12, "\r\n");
    return {
        {"thirty numbers, one a line",
         numbers(1, 30, "\r\n"),
         {both("10\n9\n8\n"), both("20\n19\n18\n"), both("30\n29\n28\n")},
         "\r\n"},
        {"a sign ends the tenth number",
         "1 2 3 4 5 6 7 8 9 10-50 1 2 3 4 5 6 7 8 9",
         {both("10\n9\n8\n"), both("9\n8\n7\n")},
         ""},
        {"a line end across two looks", across, {both("10\n9\n8\n")}, "\r\n11\r\n12\r\n"},
        // Written slowly, 7 bytes at a time: in a message pipe, the first
        // number's digits are two messages, which read as one number.
        {"a number across two writes",
         "11111112 3 4 5 6 7 8 9 10 11 12",
         {both("11111112\n11\n10\n")},
         " 12"},
        {"Ctrl-Z ends the input, and stays for the next reader",
         "1 2 3 4 5 6 7 8 9 10\x1a 11 12",
         {both("10\n9\n8\n"), both("")},
         "\x1a 11 12"},
        // The look that found the tenth number found the Ctrl-Z too: what
        // is given back begins right after the tenth number.
        {"Ctrl-Z after the eleventh number",
         "1 2 3 4 5 6 7 8 9 10 11\x1a 12",
         {both("10\n9\n8\n"), {"11\n-2147483648\n-2147483648\n", "11\n0\n0\n"}},
         "\x1a 12"},
        {"Ctrl-Z right after a sign",
         "4 9 -\x1a"
         "5",
         {{"9\n4\n-2147483648\n", "9\n4\n0\n"}, both("")},
         "\x1a"
         "5"},
    };
}

TEST_P(WindowsNextReader, ProgramsInTurnEachReadTheirTenOnEveryKindOfHandle) {
    for (const Turns& row : turns()) {
        for (const WindowsHolder holder : holders) {
            SCOPED_TRACE(testing::Message() << row.name << ", " << name_of(holder));
            WindowsSource source{holder, row.text};
            for (const Reports& reports : row.reports) {
                const std::string_view report =
                    program().report == &ReportCase::ranksort ? reports.ranksort : reports.rankscan;
                EXPECT_EQ(run_on(source.handle()),
                          with_crlf(report.empty() ? program().report_of_nothing : report));
            }
            EXPECT_EQ(source.rest(), row.rest);
        }
    }
}

// As the programs' own code writes it, here into a file of bytes, and then
// as their text-mode standard error ends its line.
[[nodiscard]] std::string error_line(const Program& program, console::FailedStream failed,
                                     int error_number) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (file == nullptr) {
        return {};
    }
    console::write_error_line(file, program.name, failed, error_number);
    std::rewind(file);
    std::string line;
    for (int character = std::fgetc(file); character != EOF; character = std::fgetc(file)) {
        line += static_cast<char>(character);
    }
    static_cast<void>(std::fclose(file));
    return with_crlf(line);
}

// Standard output that is not there, a full disk, a pipe with no reader:
// one line says which, and the status is 1.
TEST_P(WindowsNextReader, FailedOutputIsTold) {
    struct Row {
        const char* name;
        OutputTo output;
        int error_number;
    };
    const OwnedHandle full = opened_for_writing("Z:\\dev\\full");
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_NE(CreatePipe(&read_end, &write_end, nullptr, 0), FALSE);
    CloseHandle(read_end);
    const OwnedHandle no_reader{write_end};
    ASSERT_NE(SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT), FALSE);
    for (const Row& row :
         {Row{"no standard output", {OutputTo::Kind::none}, EBADF},
          Row{"a full disk", {OutputTo::Kind::handle, full.get()}, ENOSPC},
          Row{"a pipe with no reader", {OutputTo::Kind::handle, write_end}, EPIPE}}) {
        SCOPED_TRACE(row.name);
        WindowsSource source{WindowsHolder::file, "5 -2 17 8 8 0 3 99 -40 1"};
        const WindowsRun run = run_program(program().path, source.handle(), row.output);
        EXPECT_EQ(run.status, 1U);
        EXPECT_EQ(run.error,
                  error_line(program(), console::FailedStream::output, row.error_number));
        EXPECT_EQ(source.rest(), "");
    }
}

// Standard output a non-blocking pipe, full when the program writes: the
// program waits until it drains, and writes its whole Report.
TEST_P(WindowsNextReader, FullNonBlockingOutputIsWaitedOn) {
    const auto [reading, writing] = anonymous_pipe(4096);
    const HANDLE read_end = reading.get();
    const HANDLE write_end = writing.get();
    set_pipe_mode(write_end, PIPE_READMODE_BYTE | PIPE_NOWAIT);
    make_inheritable(write_end);
    const std::string filler(512, '.');
    std::size_t filled = 0;
    for (DWORD count = 1; count != 0;) {
        ASSERT_NE(
            WriteFile(write_end, filler.data(), static_cast<DWORD>(filler.size()), &count, nullptr),
            FALSE);
        filled += count;
    }
    // Drained from a thread of its own, once the program has found the pipe full.
    struct Drain {
        HANDLE from;
        std::size_t expected;
        std::string drained;
    } drain{read_end, filled + with_crlf("99\n17\n8\n").size(), {}};
    const OwnedHandle drainer{CreateThread(
        nullptr, 0,
        [](void* argument) -> DWORD {
            auto& self = *static_cast<Drain*>(argument);
            Sleep(500);
            std::array<char, 4096> chunk{};
            DWORD count = 0;
            while (self.drained.size() < self.expected &&
                   ReadFile(self.from, chunk.data(), static_cast<DWORD>(chunk.size()), &count,
                            nullptr) != FALSE) {
                self.drained.append(chunk.data(), count);
            }
            return 0;
        },
        &drain, 0, nullptr)};
    ASSERT_NE(drainer.get(), nullptr);
    WindowsSource source{WindowsHolder::file, "5 -2 17 8 8 0 3 99 -40 1"};
    const WindowsRun run =
        run_program(program().path, source.handle(), {OutputTo::Kind::handle, write_end});
    WaitForSingleObject(drainer.get(), INFINITE);
    EXPECT_EQ(run.status, 0U);
    EXPECT_EQ(run.error, "");
    ASSERT_GE(drain.drained.size(), filled);
    EXPECT_EQ(drain.drained.substr(filled), with_crlf("99\n17\n8\n"));
}

// The error line's words, as the manual page gives them, against what the
// programs write; the other tests take the line from the programs' own code.
TEST_P(WindowsNextReader, ErrorLineIsTheDocumentedOne) {
    const std::string name = program().name;
    const WindowsRun failed_read = run_program(program().path, nullptr);
    EXPECT_EQ(failed_read.error, name + ": read error: " + std::strerror(EBADF) + "\r\n");
    WindowsSource source{WindowsHolder::file, "1 2 3"};
    const OwnedHandle full = opened_for_writing("Z:\\dev\\full");
    const WindowsRun failed_write =
        run_program(program().path, source.handle(), {OutputTo::Kind::handle, full.get()});
    EXPECT_EQ(failed_write.error, name + ": write error: " + std::strerror(ENOSPC) + "\r\n");
}

// No standard input is a read error, told, with the Report still written.
TEST_P(WindowsNextReader, NoStandardInputIsTold) {
    const WindowsRun run = run_program(program().path, nullptr);
    EXPECT_EQ(run.status, 1U);
    EXPECT_EQ(run.output, with_crlf(program().report_of_nothing));
    EXPECT_EQ(run.error, error_line(program(), console::FailedStream::input, EBADF));
}

// Programs in turn on a mailslot each read whole messages: the message that
// holds the tenth number is the program's, and the next one too where the
// tenth number ends its message; the next program reads on from there.
TEST_P(WindowsNextReader, ProgramsInTurnReadAMailslotAMessageAtATime) {
    const Mailslot mailslot{
        {"1 2 3 4 5 ", "6 7 8 9 10 11 12 ", "13 14 15 16 17 18 19 20 21 22 ", "rest"}};
    EXPECT_EQ(run_on(mailslot.read_end()), "10\r\n9\r\n8\r\n");
    EXPECT_EQ(run_on(mailslot.read_end()), "22\r\n21\r\n20\r\n");
    EXPECT_EQ(mailslot.messages_left(), (std::vector<std::string>{"rest"}));
}

// Programs in turn on a stream socket, and on a datagram socket. On
// Windows each is placed by its type: a stream leaves all after the tenth
// number, a datagram socket the datagrams after the one that holds it.
// Under Wine a program cannot ask the type of a socket that it inherited,
// and reads it as a socket of unknown type, which tells its loss: the byte
// after the tenth number, or a datagram that a byte's receive would cut,
// which it leaves. Either way, no byte goes untold.
TEST_P(WindowsNextReader, ProgramsInTurnOnSocketsLoseNothingUntold) {
    const std::string told = error_line(program(), console::FailedStream::input, ENOTSOCK);
    {
        SCOPED_TRACE("a stream socket");
        LoopbackSockets sockets{SOCK_STREAM};
        sockets.send("1 2 3 4 5 6 7 8 9 10-50 -60 -70 -80 -90 -100 -110 -120 -130 -140 rest");
        sockets.close_write_end();
        const WindowsRun first = run_program(program().path, sockets.read_end());
        EXPECT_EQ(first.output, "10\r\n9\r\n8\r\n");
        const bool placed = first.status == 0U;
        EXPECT_EQ(first.error, placed ? "" : told);
        const WindowsRun second = run_program(program().path, sockets.read_end());
        const bool sorts = program().report == &ReportCase::ranksort;
        EXPECT_EQ(second.output, sorts ? (placed ? "-50\r\n-60\r\n-70\r\n" : "50\r\n-60\r\n-70\r\n")
                                       : (placed ? "0\r\n0\r\n0\r\n" : "50\r\n0\r\n0\r\n"));
        EXPECT_EQ(second.status, placed ? 0U : 1U);
        EXPECT_EQ(sockets.left(), (std::vector<std::string>{placed ? " rest" : "rest"}));
    }
    {
        SCOPED_TRACE("a datagram socket");
        LoopbackSockets sockets{SOCK_DGRAM};
        const std::vector<std::string> datagrams{"1 2 3 4 5 ", "6 7 8 9 10 11 12 ",
                                                 "13 14 15 16 17 18 19 20 21 22 ", "rest"};
        for (const std::string& datagram : datagrams) {
            sockets.send(datagram);
        }
        const WindowsRun first = run_program(program().path, sockets.read_end());
        if (first.status == 0U) {
            EXPECT_EQ(first.output, "10\r\n9\r\n8\r\n");
            EXPECT_EQ(run_on(sockets.read_end()), "22\r\n21\r\n20\r\n");
            EXPECT_EQ(sockets.left(), (std::vector<std::string>{"rest"}));
        } else {
            EXPECT_EQ(first.output, with_crlf(program().report_of_nothing));
            EXPECT_EQ(first.error, told);
            EXPECT_EQ(first.status, 1U);
            EXPECT_EQ(sockets.left(), datagrams);
        }
    }
}

}  // namespace
