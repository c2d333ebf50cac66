// The descriptor output when its system calls misbehave: short writes, EINTR
// and EAGAIN on a non-blocking descriptor change nothing that the reader of
// the descriptor gets; EAGAIN on a blocking one (a send timeout) and EIO at
// a write or at the close are kept as the failure. Left alone, the Report
// goes in one write, which no other writer to the same pipe can split.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/report_writer.hpp"
#include "console/value.hpp"
#include "descriptor_sources.hpp"
#include "descriptor_text.hpp"
#include "faulty_calls.hpp"
#include "posix/descriptor_output.hpp"

namespace {

constexpr std::string_view report = "2147483647\n-2147483648\n0\n";

struct Written {
    std::string bytes;
    int error_number = 0;
};

enum class Blocking : bool { no, yes };

// The Report written through the faults into a pipe, and what the pipe's
// reader got.
struct Lines {
    console::Value first = 2147483647;
    console::Value second = -2147483647 - 1;
    console::Value third = 0;
};

[[nodiscard]] Written write_report(std::vector<Fault> faults, Blocking blocking = Blocking::no,
                                   Lines lines = {}) {
    ConnectedEnds pipe{Holder::pipe};
    if (blocking == Blocking::no) {
        EXPECT_EQ(::fcntl(pipe.write_end(), F_SETFL, O_NONBLOCK), 0);
    }
    start_output_faults(pipe.write_end(), std::move(faults));
    Written written;
    {
        console::DescriptorOutput output{pipe.hand_on_writer(), faulty_calls()};
        console::ReportWriter writer{output};
        writer.write_lines(lines.first, lines.second, lines.third);
        writer.close();
        written.error_number = writer.error_number();
    }
    written.bytes = read_to_end(pipe.read_end());
    return written;
}

// The longest Report too, three lowest Values in 36 bytes.
TEST(OutputFaults, TheReportGoesInOneWrite) {
    constexpr console::Value lowest = console::lowest_value;
    constexpr std::string_view longest = "-2147483648\n-2147483648\n-2147483648\n";
    struct Row {
        Lines lines;
        std::string_view bytes;
    };
    for (const Row& row : {Row{{}, report}, Row{{lowest, lowest, lowest}, longest}}) {
        SCOPED_TRACE(row.bytes);
        const Written written = write_report({}, Blocking::no, row.lines);
        EXPECT_EQ(written.bytes, row.bytes);
        EXPECT_EQ(written.error_number, 0);
        EXPECT_EQ(writes_made(), 1);
    }
}

TEST(OutputFaults, ShortWritesInterruptionsAndWaitsChangeNothing) {
    for (const Fault fault : {Fault::short_call, Fault::interrupted, Fault::would_block}) {
        for (const std::size_t period : {1U, 2U, 3U}) {
            SCOPED_TRACE(testing::Message()
                         << "fault " << static_cast<int>(fault) << " every " << period << " calls");
            std::vector<Fault> faults(40, Fault::none);
            for (std::size_t call = 0; call < faults.size(); call += period) {
                faults[call] = fault;
            }
            const Written written = write_report(faults);
            EXPECT_EQ(written.bytes, report);
            EXPECT_EQ(written.error_number, 0);
            EXPECT_TRUE(waited_as_a_blocking_call_would(fault, POLLOUT));
        }
    }
}

// What was written before the failure stays written; nothing after it is.
TEST(OutputFaults, FailureIsKept) {
    struct Row {
        const char* name;
        std::vector<Fault> faults;
        Blocking blocking;
        std::string_view bytes;
        int error_number;
    };
    const Row rows[] = {
        {"at the first write", {Fault::failure}, Blocking::no, "", EIO},
        {"after a short write", {Fault::short_call, Fault::failure}, Blocking::no, "214", EIO},
        {"at the close", {Fault::none, Fault::failure}, Blocking::no, report, EIO},
        {"a send timeout", {Fault::would_block}, Blocking::yes, "", EAGAIN},
        // The first failure is what went wrong; a later one is only its echo.
        {"a send timeout, then at the close",
         {Fault::would_block, Fault::failure},
         Blocking::yes,
         "",
         EAGAIN},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Written written = write_report(row.faults, row.blocking);
        EXPECT_EQ(written.bytes, row.bytes);
        EXPECT_EQ(written.error_number, row.error_number);
        EXPECT_EQ(polls_made(), 0);
    }
}

// Texts that the Report never makes, as a library promise: what no longer
// fits is handed over first, and a text longer than what is held back goes
// through in pieces, in order.
TEST(OutputFaults, LongTextsGoInOrder) {
    ConnectedEnds pipe{Holder::pipe};
    start_output_faults(pipe.write_end(), {});
    const std::string held(30, 'a');
    const std::string longer(console::Output::held_size + 36, 'b');
    {
        console::DescriptorOutput output{pipe.hand_on_writer(), faulty_calls()};
        for (const std::string& text : {held, held, held, longer}) {
            output.write(text);
        }
        output.close();
        EXPECT_EQ(output.error_number(), 0);
    }
    EXPECT_EQ(read_to_end(pipe.read_end()), held + held + held + longer);
}

}  // namespace
