// The reader through Windows' own files, pipes and consoles, read by
// handle: what each read returns and stores, what it leaves for the next
// reader, what the C runtime's text mode does to the input against the
// runtime's own fscanf, a failed call at every place, and the Ctrl-Z that
// ends the input.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/reader.hpp"
#include "console/value.hpp"
#include "gtest_check_log.hpp"
#include "one_call_replaced.hpp"
#include "reader_cases.hpp"
#include "reader_checks.hpp"
#include "same_reads.hpp"
#include "scanf_reference.hpp"
#include "stream_input.hpp"
#include "test_streams.hpp"
#include "whole_reads.hpp"
#include "windows/handle_input_room.hpp"
#include "windows/winsock_calls.hpp"
#include "windows_faulty_calls.hpp"
#include "windows_handles.hpp"
#include "windows_test_input.hpp"

namespace {

using console::HandleInputRoom;
using console::HandleKind;
using console::ReadResult;
using console::Value;

void expect_reads_as_the_model(std::string_view text, const TestedHandleKind& row) {
    const Reads model = model_of(text);
    WindowsSource source{row.holder, std::string{text}};
    TestHandleInput input{source.handle(), row.placement};
    const Reads ours = read_with(input, true);
    expect_same_reads(ours, model);
    if (row.placement.kind == HandleKind::line_console) {
        // Read as it comes, a window at a time, and nothing read goes back:
        // the windows that these reads reach hold all of each text.
        EXPECT_EQ(ours.error_number, 0);
        EXPECT_EQ(source.rest(), "");
        return;
    }
    // Without a look that takes nothing, the byte that the reads looked at
    // last is gone: the one put back, or the Ctrl-Z that ended them; and
    // that is told, but of a console's keys.
    const bool byte_lost = row.placement.kind == HandleKind::byte_by_byte && !model.rest.empty();
    EXPECT_EQ(ours.error_number, byte_lost ? row.placement.cannot_leave_because : 0);
    EXPECT_EQ(source.rest(), byte_lost ? model.rest.substr(1) : model.rest);
}

// Every case of the reader's table, and where Ctrl-Z stands in them.
TEST(WindowsInput, ReadsTheTableAndLeavesTheRestOnEveryKindOfHandle) {
    std::vector<std::string> texts{
        "4\x1a"
        "9 100",
        "4 9 -\x1a"
        "5",
        "\x1a", "1 2\r\n3\x1a\r\n", "12\r\n-5\r 7\r"};
    std::transform(reader_cases().begin(), reader_cases().end(), std::back_inserter(texts),
                   [](const ReaderCase& reader_case) { return std::string{reader_case.input}; });
    for (const std::string& text : texts) {
        for (const TestedHandleKind& row : tested_handle_kinds) {
            SCOPED_TRACE(testing::Message() << '"' << text.substr(0, 40) << "\", " << row.name);
            expect_reads_as_the_model(text, row);
        }
    }
}

// Text of the kinds that the text mode meets: numbers, signs, white space,
// line ends of both forms, lone carriage returns and Ctrl-Z.
[[nodiscard]] std::string generated_text(std::mt19937& random) {
    static constexpr std::string_view pieces[] = {" ", "\t", "\n", "\r\n", "\r",  "\x1a", "-",
                                                  "+", "0",  "7",  "42",   "-13", "x"};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::string text;
    for (int count = std::uniform_int_distribution<int>(0, 12)(random); count > 0; --count) {
        text += pieces[pick(random)];
    }
    return text;
}

// The reads of a file through its handle against the C runtime's own
// fscanf on the file opened in text mode: the same results and Values.
TEST(WindowsInput, TextModeReadsAsTheRuntimesFscanf) {
    std::mt19937 random{20261216};  // NOLINT(cert-msc32-c,cert-msc51-cpp): reproducible on purpose
    for (int compared = 0; compared < 300 && !HasFailure(); ++compared) {
        const std::string text = generated_text(random);
        SCOPED_TRACE(testing::Message() << "text \"" << text << '"');
        // Where the input ends for both.
        const std::string_view up_to_ctrl_z =
            std::string_view{text}.substr(0, text.find(console::ctrl_z));
        // Theirs: the file opened in text mode by its path.
        const TemporaryFile file{text};
        std::FILE* const theirs = std::fopen(file.path().c_str(), "r");
        ASSERT_NE(theirs, nullptr) << file.path();
        const OwnedHandle ours{CreateFileA(file.path().c_str(), GENERIC_READ, FILE_SHARE_READ,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
        TestHandleInput input{ours.get(), HandleKind::file};
        console::ValueReader reader{input};
        for (std::size_t read = 1; read <= whole_read_count; ++read) {
            Value our_value = untouched;
            int their_value = untouched;
            const ReadResult our_read = reader.read(our_value);
            const int their_result = scanf_reference::library_scan(theirs, their_value);
            EXPECT_TRUE(static_cast<int>(our_read) == their_result ||
                        scanf_reference::may_differ(our_read, their_result, up_to_ctrl_z))
                << "read " << read << ": " << static_cast<int>(our_read) << " against "
                << their_result;
            EXPECT_EQ(our_value, their_value) << "read " << read;
        }
        static_cast<void>(std::fclose(theirs));
    }
}

// The script as the failure harness sees it.
class ScriptedFailure final : public FailingSource {
  public:
    ScriptedFailure(HandleKind kind, int short_calls) noexcept {
        script = HandleScript{kind, short_calls};
    }
    [[nodiscard]] int calls() const override { return script.calls; }
    [[nodiscard]] bool failed() const override { return script.failed; }
    [[nodiscard]] std::size_t bytes_before_failure() const override { return script.shown; }
};

// A failed read or look ends the input where the bytes shown end, and
// leaves the rest: short calls first, so that the failure falls at every
// place in the text.
TEST(WindowsInput, FailureEndsTheInputWhereTheBytesShownEnd) {
    GoogleTestLog log;
    for (const std::string_view text : failure_texts) {
        for (const HandleKind kind : {HandleKind::file, HandleKind::pipe}) {
            for (int short_calls = 0; short_calls <= 3 * static_cast<int>(text.size());
                 ++short_calls) {
                SCOPED_TRACE(testing::Message() << name_of(kind) << ", failure after "
                                                << short_calls << " short calls");
                WindowsSource source{tested(kind).holder, std::string{text}};
                const ScriptedFailure failure{kind, short_calls};
                TestHandleInput input{source.handle(), kind, faulty_calls()};
                check_failure_ends_the_input(input, false, text, failure, text, log);
                EXPECT_EQ(script.calls_after_failure, 0);
            }
        }
    }
}

// Lines that a console in line mode hands over, one a read, as the calls
// give them; past the last, the end.
std::vector<std::string> lines_typed;
std::size_t lines_read = 0;

[[nodiscard]] const console::WindowsCalls& calls_of_typed_lines() noexcept {
    static const console::WindowsCalls calls =
        with_call_replaced(real_calls(), &console::WindowsCalls::read,
                           [](console::Handle /*handle*/, void* buffer, std::size_t size) -> long {
                               if (lines_read == lines_typed.size()) {
                                   return 0;
                               }
                               const std::string& line = lines_typed[lines_read++];
                               const std::size_t count = std::min(size, line.size());
                               std::memcpy(buffer, line.data(), count);
                               return static_cast<long>(count);
                           });
    return calls;
}

// A Ctrl-Z ends the input where it stands inside a console's line, a
// mailslot's message or a datagram, as anywhere: nothing after it is read,
// and the line, message or datagram that holds it is the reader's. On a
// socket of unknown type, the Ctrl-Z is received to be seen, and so it is
// lost: that is told.
TEST(WindowsInput, CtrlZInsideALineAMessageOrADatagramEndsTheInput) {
    const std::vector<std::string> delivered{"1 2 3\x1a 4 5\r\n", "6 7 8 9 10 11 12 13\r\n"};
    const std::vector<Value> values = model_reads("1 2 3").values;
    {
        SCOPED_TRACE("a console in line mode");
        lines_typed = delivered;
        lines_read = 0;
        WindowsSource unused{WindowsHolder::file, ""};
        TestHandleInput input{unused.handle(), HandleKind::line_console, calls_of_typed_lines()};
        const Reads ours = read_with(input, true);
        EXPECT_EQ(ours.values, values);
        EXPECT_EQ(ours.error_number, 0);
        EXPECT_EQ(lines_read, 1U);
    }
    {
        SCOPED_TRACE("a mailslot");
        const Mailslot mailslot{delivered};
        Reads ours;
        {
            TestHandleInput input{mailslot.read_end(), HandleKind::mailslot};
            ours = read_with(input, true);
        }
        EXPECT_EQ(ours.values, values);
        EXPECT_EQ(ours.error_number, 0);
        EXPECT_EQ(mailslot.messages_left(), std::vector<std::string>{delivered[1]});
    }
    {
        SCOPED_TRACE("a datagram socket");
        LoopbackSockets sockets{SOCK_DGRAM};
        for (const std::string& datagram : delivered) {
            sockets.send(datagram);
        }
        sockets.send("");  // the end, for an input that reads on past the Ctrl-Z
        Reads ours;
        {
            TestHandleInput input{sockets.read_end(), HandleKind::datagram_socket};
            ours = read_with(input, true);
        }
        EXPECT_EQ(ours.values, values);
        EXPECT_EQ(ours.error_number, 0);
        EXPECT_EQ(sockets.left(), (std::vector<std::string>{delivered[1], ""}));
    }
    {
        SCOPED_TRACE("a socket of unknown type");
        LoopbackSockets sockets{SOCK_STREAM};
        sockets.send("1 2 3\x1a rest");
        Reads ours;
        {
            TestHandleInput input{sockets.read_end(),
                                  {HandleKind::socket_of_unknown_type, ENOTSOCK}};
            ours = read_with(input, true);
        }
        EXPECT_EQ(ours.values, values);
        EXPECT_EQ(ours.error_number, ENOTSOCK);
        sockets.close_write_end();
        EXPECT_EQ(sockets.left(), std::vector<std::string>{" rest"});
    }
}

}  // namespace
