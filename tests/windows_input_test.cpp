// The reader through Windows' own files and pipes, read by handle: each
// handle placed by what it is; what each read returns and stores, what it
// leaves for the next reader, what the C runtime's text mode does to the
// input against the runtime's own fscanf, and a failed call at every place.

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

namespace {

using console::HandleInputRoom;
using console::HandleKind;
using console::ReadResult;
using console::Value;

// Storage for a handle input, made before the input that uses it.
struct HandleStorage {
    std::vector<unsigned char> storage = std::vector<unsigned char>(console::Input::storage_size);
};

// A handle input with storage of its own.
class TestHandleInput : private HandleStorage, public HandleInputRoom {
  public:
    TestHandleInput(HANDLE handle, console::HandlePlacement placement,
                    const console::WindowsCalls& calls = console::windows_calls())
        : HandleInputRoom{handle, placement, storage, calls} {}
    TestHandleInput(HANDLE handle, HandleKind kind,
                    const console::WindowsCalls& calls = console::windows_calls())
        : TestHandleInput{handle, console::HandlePlacement{kind}, calls} {}
};

// What the reads of a text must be on Windows: those of the text up to its
// first Ctrl-Z, which ends it; the rest is what those reads leave of it,
// with the Ctrl-Z and all after it.
[[nodiscard]] Reads model_of(std::string_view text) {
    const std::size_t ctrl_z = std::min(text.find(console::ctrl_z), text.size());
    Reads model = model_reads(text.substr(0, ctrl_z));
    model.rest += text.substr(ctrl_z);
    return model;
}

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
TEST(HandleInput, ReadsTheTableAndLeavesTheRestOnEveryKindOfHandle) {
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
TEST(HandleInput, TextModeReadsAsTheRuntimesFscanf) {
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
TEST(HandleInput, FailureEndsTheInputWhereTheBytesShownEnd) {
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

// Another reader takes a byte from the pipe between the look and the take:
// the input tells it, takes nothing more, and so counts no byte twice.
TEST(HandleInput, AnotherReaderBetweenLookAndTakeIsTold) {
    const std::string text = "1 2 3 4 5 6 7 8 9 10 11 12";
    WindowsSource source{WindowsHolder::anonymous_pipe, text};
    script = HandleScript{HandleKind::pipe};
    script.faulty = false;
    script.steal_before_check = true;
    TestHandleInput input{source.handle(), HandleKind::pipe, faulty_calls()};
    console::ValueReader reader{input, 10};
    for (int read = 0; read < 10; ++read) {
        Value value = untouched;
        static_cast<void>(reader.read(value));
    }
    reader.leave_rest();
    EXPECT_FALSE(script.steal_before_check) << "the input took without looking first";
    EXPECT_EQ(reader.error_number(), EBUSY);
    EXPECT_EQ(source.rest(), text.substr(1));
}

// Another reader takes all that the pipe holds, to its writer's end,
// between the look and the take: what this one counted is gone, and that
// is told as a race, not as the end of the pipe.
TEST(HandleInput, AnotherReaderEmptyingAClosedPipeIsTold) {
    WindowsSource source{WindowsHolder::anonymous_pipe, "1 2 3"};
    script = HandleScript{HandleKind::pipe};
    script.faulty = false;
    script.steal_before_check = true;
    script.steal_to_the_end = true;
    TestHandleInput input{source.handle(), HandleKind::pipe, faulty_calls()};
    const Reads ours = read_with(input, true);
    EXPECT_FALSE(script.steal_before_check) << "the input took without looking first";
    EXPECT_EQ(ours.error_number, EBUSY);
}

// A pipe's take, after a look that found the bytes: made in parts where
// the pipe gives them so, to the end of what was counted; a read of
// nothing, where the bytes looked at are gone, and a failed read, are told
// as they are.
enum class TakeRead { a_byte_at_a_time, nothing, failure };
struct TakeReads {
    TakeRead read = TakeRead::a_byte_at_a_time;
    int error_number = 0;  // of a failure
    int reads = 0;
};
TakeReads take_reads;

// Far more reads than the text has bytes: an input that spins.
constexpr int most_take_reads = 1000;

long scripted_take_read(console::Handle handle, void* buffer, std::size_t size) {
    if (size == 0) {
        return real_calls().read(handle, buffer, size);
    }
    if (++take_reads.reads > most_take_reads) {
        errno = ELOOP;
        return -1;
    }
    switch (take_reads.read) {
        case TakeRead::a_byte_at_a_time:
            break;
        case TakeRead::nothing:
            return 0;
        case TakeRead::failure:
            errno = take_reads.error_number;
            return -1;
    }
    return real_calls().read(handle, buffer, 1);
}

[[nodiscard]] const console::WindowsCalls& calls_with_scripted_takes() noexcept {
    static const console::WindowsCalls calls = [] {
        console::WindowsCalls changed = real_calls();
        changed.read = scripted_take_read;
        return changed;
    }();
    return calls;
}

TEST(HandleInput, TakeGoesOnInPartsAndTellsHowItFailed) {
    const std::string text = "1 2 3 4 5 6 7 8 9 10 11 12 13 14";
    struct Row {
        const char* name;
        TakeReads reads;
        int error_number;
    };
    for (const Row& row : {Row{"a byte at a time", {TakeRead::a_byte_at_a_time}, 0},
                           Row{"a read of nothing", {TakeRead::nothing}, EIO},
                           Row{"refused", {TakeRead::failure, EACCES}, EACCES},
                           Row{"the disk full", {TakeRead::failure, ENOSPC}, ENOSPC}}) {
        SCOPED_TRACE(row.name);
        WindowsSource source{WindowsHolder::anonymous_pipe, text};
        take_reads = row.reads;
        TestHandleInput input{source.handle(), HandleKind::pipe, calls_with_scripted_takes()};
        console::ValueReader reader{input, 10};
        for (int read = 0; read < 10; ++read) {
            Value value = untouched;
            static_cast<void>(reader.read(value));
        }
        reader.leave_rest();
        EXPECT_EQ(reader.error_number(), row.error_number);
        if (row.error_number == 0) {
            EXPECT_EQ(source.rest(), " 11 12 13 14");
        }
    }
}

// A look into the pipe fails as Windows fails it for a pipe that cannot be
// looked at, such as one from outside Wine.
unsigned long look_refused_with = 0;

long refused_peek(console::Handle /*handle*/, void* /*buffer*/, std::size_t /*size*/) {
    errno = console::error_number_of(look_refused_with);
    return -1;
}

[[nodiscard]] const console::WindowsCalls& calls_without_looks() noexcept {
    static const console::WindowsCalls calls = [] {
        console::WindowsCalls changed = real_calls();
        changed.peek = refused_peek;
        return changed;
    }();
    return calls;
}

// A pipe that cannot be looked at is read a byte at a time: the reads read
// as ever, and only the byte that ended the last number is lost, told with
// the errno of the refused look.
TEST(HandleInput, PipeThatCannotBeLookedAtIsReadAByteAtATime) {
    const std::string text = "1 2 3 4 5 6 7 8 9 10 11 12 13 14";
    const Reads model = model_of(text);
    for (const unsigned long why :
         {ERROR_INVALID_FUNCTION, ERROR_NOT_SUPPORTED, ERROR_INVALID_PARAMETER}) {
        SCOPED_TRACE(why);
        WindowsSource source{WindowsHolder::anonymous_pipe, text};
        look_refused_with = why;
        const console::HandlePlacement placement =
            console::placement_of(source.handle(), calls_without_looks());
        EXPECT_EQ(placement.kind, HandleKind::byte_by_byte);
        EXPECT_EQ(placement.cannot_leave_because, console::error_number_of(why));
        TestHandleInput input{source.handle(), placement, calls_without_looks()};
        const Reads ours = read_with(input, true);
        expect_same_reads(ours, model);
        EXPECT_EQ(ours.error_number, console::error_number_of(why));
        EXPECT_EQ(source.rest(), model.rest.substr(1));
    }
}

// A look that a take makes finds one byte fewer than the take needs, as
// where another reader took the last of them; the storage past what it
// found still holds what it held, here the very bytes looked at.
long one_byte_short_peek(console::Handle handle, void* buffer, std::size_t size) {
    const long count = real_calls().peek(handle, buffer, size);
    return size < console::Input::look_capacity && count > 0 ? count - 1 : count;
}

[[nodiscard]] const console::WindowsCalls& calls_one_byte_short() noexcept {
    static const console::WindowsCalls calls = [] {
        console::WindowsCalls changed = real_calls();
        changed.peek = one_byte_short_peek;
        return changed;
    }();
    return calls;
}

// A pipe that holds fewer bytes than the take needs is told, and nothing is
// taken, whatever the storage holds past what the look found.
TEST(HandleInput, PipeHoldingLessThanATakeNeedsIsTold) {
    const std::string text = "1 2 3 4 5 6 7 8 9 10 11 12 13 14";
    WindowsSource source{WindowsHolder::anonymous_pipe, text};
    TestHandleInput input{source.handle(), HandleKind::pipe, calls_one_byte_short()};
    const Reads ours = read_with(input, true);
    EXPECT_EQ(ours.error_number, EBUSY);
    EXPECT_EQ(source.rest(), text);
}

// An empty non-blocking pipe is no end: the input pauses, once for each
// look that finds nothing, and reads as from any pipe, looked at or read a
// byte at a time.
TEST(HandleInput, EmptyNonBlockingPipeIsWaitedOnWithPauses) {
    const std::string text = "1 2 3 4 5 6 7 8 9 10 11 12";
    for (const HandleKind kind : {HandleKind::pipe, HandleKind::byte_by_byte}) {
        SCOPED_TRACE(name_of(kind));
        const Reads model = model_of(text);
        WindowsSource source{WindowsHolder::anonymous_pipe, text};
        non_blocking = NonBlocking{3};
        TestHandleInput input{source.handle(), kind, non_blocking_calls()};
        const Reads ours = read_with(input, true);
        expect_same_reads(ours, model);
        EXPECT_EQ(ours.error_number, 0);
        EXPECT_EQ(non_blocking.pauses, 3);
    }
}

// A handle that Windows calls a disk's but that cannot seek.
console::HandleType disk_type(console::Handle /*handle*/) {
    return console::HandleType::disk;
}

std::int64_t refused_seek(console::Handle /*handle*/, std::int64_t /*distance*/) {
    errno = EINVAL;
    return -1;
}

[[nodiscard]] const console::WindowsCalls& disk_that_cannot_seek() noexcept {
    static const console::WindowsCalls calls = [] {
        console::WindowsCalls changed = real_calls();
        changed.seek = refused_seek;
        changed.type = disk_type;
        return changed;
    }();
    return calls;
}

// A disk's handle is read as a file only where it seeks: one that does not
// cannot give back what the reads did not use, and is of unknown kind.
TEST(HandleInput, DiskHandleThatCannotSeekIsNoFile) {
    WindowsSource source{WindowsHolder::file, "1 2 3"};
    EXPECT_EQ(console::placement_of(source.handle(), real_calls()).kind, HandleKind::file);
    const console::HandlePlacement placement =
        console::placement_of(source.handle(), disk_that_cannot_seek());
    EXPECT_EQ(placement.kind, HandleKind::byte_by_byte);
    EXPECT_EQ(placement.cannot_leave_because, EINVAL);
}

// What the calls say a handle is: its type, whether it is a console and in
// which mode, a pipe, or a mailslot.
struct SaidToBe {
    console::HandleType type = console::HandleType::unknown;
    int console_mode = -1;  // -1: no console
    bool pipe = false;
    bool mailslot = false;
    bool socket = false;
    int socket_type = -1;  // -1: a type that the system will not tell
};
SaidToBe said;

[[nodiscard]] const console::WindowsCalls& calls_of_what_is_said() noexcept {
    static const console::WindowsCalls calls = [] {
        console::WindowsCalls changed = real_calls();
        changed.type = [](console::Handle /*handle*/) { return said.type; };
        changed.console_mode = [](console::Handle /*handle*/, unsigned long* mode) {
            if (said.console_mode < 0) {
                errno = EBADF;
                return -1;
            }
            *mode = static_cast<unsigned long>(said.console_mode);
            return 0;
        };
        changed.pipe_info = [](console::Handle /*handle*/) {
            errno = EBADF;
            return said.pipe ? 0 : -1;
        };
        changed.mailslot_info = [](console::Handle /*handle*/, unsigned long* next_size) {
            errno = EBADF;
            *next_size = 0;
            return said.mailslot ? 0 : -1;
        };
        changed.socket_type = [](console::Handle /*handle*/, int* type) {
            errno = ENOTSOCK;
            *type = said.socket_type;
            return said.socket && said.socket_type >= 0 ? 0 : -1;
        };
        changed.socket_name = [](console::Handle /*handle*/) {
            errno = ENOTSOCK;
            return said.socket ? 0 : -1;
        };
        return changed;
    }();
    return calls;
}

// Each handle is placed by what it is: a console by its mode, line mode
// alone, a mailslot, a pipe and a socket by their own calls, a socket of
// another type than stream or datagram, and any other pipe, character
// device or unknown handle as of unknown kind, with why.
TEST(HandleInput, EachHandleIsPlacedByWhatItIs) {
    using console::HandleType;
    struct Row {
        const char* name;
        SaidToBe said;
        console::HandlePlacement placement;
    };
    constexpr auto line_mode = static_cast<int>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
    const Row rows[] = {
        {"a console in line mode", {HandleType::character, line_mode}, {HandleKind::line_console}},
        {"a console in line mode without echo",
         {HandleType::character, static_cast<int>(ENABLE_LINE_INPUT)},
         {HandleKind::line_console}},
        {"a console out of line mode", {HandleType::character, 0}, {HandleKind::byte_by_byte}},
        {"another character device", {HandleType::character}, {HandleKind::byte_by_byte, EBADF}},
        {"a mailslot", {HandleType::pipe, -1, false, true}, {HandleKind::mailslot}},
        {"a pipe", {HandleType::pipe, -1, true}, {HandleKind::pipe}},
        {"a stream socket",
         {HandleType::pipe, -1, false, false, true, SOCK_STREAM},
         {HandleKind::stream_socket}},
        {"a datagram socket",
         {HandleType::pipe, -1, false, false, true, SOCK_DGRAM},
         {HandleKind::datagram_socket}},
        {"a raw socket",
         {HandleType::pipe, -1, false, false, true, SOCK_RAW},
         {HandleKind::byte_by_byte, EPROTOTYPE}},
        {"a sequenced-packet socket",
         {HandleType::pipe, -1, false, false, true, SOCK_SEQPACKET},
         {HandleKind::byte_by_byte, EPROTOTYPE}},
        {"a socket whose type is not told",
         {HandleType::pipe, -1, false, false, true},
         {HandleKind::socket_of_unknown_type, ENOTSOCK}},
        {"a pipe's handle that is neither", {HandleType::pipe}, {HandleKind::byte_by_byte, EBADF}},
        {"an unknown handle", {HandleType::unknown}, {HandleKind::byte_by_byte, EIO}},
    };
    WindowsSource pipe{WindowsHolder::anonymous_pipe, "1 2 3"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        said = row.said;
        const console::HandlePlacement placement =
            console::placement_of(pipe.handle(), calls_of_what_is_said());
        EXPECT_EQ(placement.kind, row.placement.kind);
        EXPECT_EQ(placement.cannot_leave_because, row.placement.cannot_leave_because);
    }
    // And as Windows itself says it.
    EXPECT_EQ(console::placement_of(pipe.handle(), real_calls()).kind, HandleKind::pipe);
    const OwnedHandle null_device{CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    ASSERT_NE(null_device.get(), INVALID_HANDLE_VALUE);
    const console::HandlePlacement null_placement =
        console::placement_of(null_device.get(), real_calls());
    EXPECT_EQ(null_placement.kind, HandleKind::byte_by_byte);
    EXPECT_NE(null_placement.cannot_leave_because, 0);
    const Mailslot mailslot{{"1 2"}};
    EXPECT_EQ(console::placement_of(mailslot.read_end(), real_calls()).kind, HandleKind::mailslot);
}

// A mailslot's messages are each read whole, one of just the window's size
// too: the one that holds the last number used is the reader's, and the
// next one too where the last number ends its message; those after it
// stay, whole.
TEST(HandleInput, MailslotIsReadAMessageAtATime) {
    struct Row {
        std::vector<std::string> messages;
        std::vector<Value> values;
        std::vector<std::string> left;
    };
    const Row rows[] = {
        {{"1 2 3 4 5 ", "6 7 8 9 10 11 12 ", "13 14 ", "rest"},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {"13 14 ", "rest"}},
        {{"1 2 3 4 5 6 7 8 9 10", " 11 12", " 13", "rest"},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {"rest"}},
        {{std::string(console::Input::look_capacity - 27, ' ') + "1 2 3 4 5 6 7 8 9 10 11 12x",
          "rest"},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {"rest"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.messages[0].size() << " bytes first");
        const Mailslot mailslot{row.messages};
        Reads ours;
        {
            TestHandleInput input{mailslot.read_end(),
                                  console::placement_of(mailslot.read_end(), real_calls())};
            ours = read_with(input, true);
        }
        EXPECT_EQ(ours.values, row.values);
        EXPECT_EQ(ours.error_number, 0);
        EXPECT_EQ(mailslot.messages_left(), row.left);
    }
}

// A message larger than a window is left whole, and told. Wine's own
// mailslots cut such a message, and say so of none, so its size here is
// the calls': GetMailslotInfo says that the next message is that large.
[[nodiscard]] const console::WindowsCalls& calls_of_a_large_message() noexcept {
    static const console::WindowsCalls calls = [] {
        console::WindowsCalls changed = real_calls();
        changed.mailslot_info = [](console::Handle /*handle*/, unsigned long* next_size) {
            *next_size = console::Input::look_capacity + 1;
            return 0;
        };
        return changed;
    }();
    return calls;
}

TEST(HandleInput, MailslotMessageTooLargeToReadWholeIsLeftAndTold) {
    const Mailslot mailslot{{"1 2 ", "3 4"}};
    Reads ours;
    {
        TestHandleInput input{mailslot.read_end(), HandleKind::mailslot,
                              calls_of_a_large_message()};
        ours = read_with(input, true);
    }
    EXPECT_EQ(ours.results, model_reads("").results);
    EXPECT_EQ(ours.error_number, EMSGSIZE);
    EXPECT_EQ(mailslot.messages_left(), (std::vector<std::string>{"1 2 ", "3 4"}));
}

// A stream socket is looked at without taking, and only what the reads use
// is taken; a datagram socket's datagrams are each read whole, and those
// after the last one used stay whole.
TEST(HandleInput, SocketsAreReadAsTheirTypeAllows) {
    struct Row {
        int type;
        std::vector<std::string> sent;
        std::vector<Value> values;
        std::vector<std::string> left;
    };
    const Row rows[] = {
        {SOCK_STREAM,
         {"1 2 3 4 5 6 7 8 9 10-50 -60 ", "11 12 rest"},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -50, -60},
         {" 11 12 rest"}},
        {SOCK_DGRAM,
         {"1 2 3 4 5 ", "6 7 8 9 10 11 12 ", "13 14 ", "rest"},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {"13 14 ", "rest"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type == SOCK_STREAM ? "a stream socket" : "a datagram socket");
        LoopbackSockets sockets{row.type};
        for (const std::string& bytes : row.sent) {
            sockets.send(bytes);
        }
        const console::HandlePlacement placement =
            console::placement_of(sockets.read_end(), real_calls());
        EXPECT_EQ(placement.kind, row.type == SOCK_STREAM ? HandleKind::stream_socket
                                                          : HandleKind::datagram_socket);
        Reads ours;
        {
            TestHandleInput input{sockets.read_end(), placement};
            ours = read_with(input, true);
        }
        EXPECT_EQ(ours.values, row.values);
        EXPECT_EQ(ours.error_number, 0);
        sockets.close_write_end();
        EXPECT_EQ(sockets.left(), row.left);
    }
}

// A socket whose type the system will not tell, as Wine's getsockopt will
// not of a socket that the program inherited, is received from a byte at a
// time: a stream's reads read as ever, and the byte after them is lost and
// told; a datagram that one byte would cut is left whole, and told.
TEST(HandleInput, SocketOfUnknownTypeCutsNoDatagram) {
    constexpr int why = ENOTSOCK;
    {
        SCOPED_TRACE("a stream socket");
        LoopbackSockets sockets{SOCK_STREAM};
        sockets.send("1 2 3 4 5 6 7 8 9 10 11 12-13 rest");
        Reads ours;
        {
            TestHandleInput input{sockets.read_end(), {HandleKind::socket_of_unknown_type, why}};
            ours = read_with(input, true);
        }
        EXPECT_EQ(ours.values, model_reads("1 2 3 4 5 6 7 8 9 10 11 12").values);
        EXPECT_EQ(ours.error_number, why);
        sockets.close_write_end();
        EXPECT_EQ(sockets.left(), (std::vector<std::string>{"13 rest"}));
    }
    {
        SCOPED_TRACE("a datagram socket");
        LoopbackSockets sockets{SOCK_DGRAM};
        sockets.send("1");
        sockets.send("2 3");
        Reads ours;
        {
            TestHandleInput input{sockets.read_end(), {HandleKind::socket_of_unknown_type, why}};
            ours = read_with(input, true);
        }
        EXPECT_EQ(ours.values, model_reads("1").values);
        EXPECT_EQ(ours.error_number, why);
        EXPECT_EQ(sockets.left(), (std::vector<std::string>{"2 3"}));
    }
}

// Another reader takes a byte from a stream socket between the look and
// the take: as with a pipe, the input tells it and takes nothing more.
bool steal_before_the_take = false;

[[nodiscard]] const console::WindowsCalls& calls_with_a_socket_thief() noexcept {
    static const console::WindowsCalls calls = [] {
        console::WindowsCalls changed = real_calls();
        changed.socket_peek = [](console::Handle handle, void* buffer, std::size_t size) {
            // A look fills the window; a take first looks at only what it takes.
            if (steal_before_the_take && size < console::Input::look_capacity) {
                steal_before_the_take = false;
                char stolen = 0;
                static_cast<void>(real_calls().socket_take(handle, &stolen, 1));
            }
            return real_calls().socket_peek(handle, buffer, size);
        };
        return changed;
    }();
    return calls;
}

TEST(HandleInput, AnotherReaderOfAStreamSocketBetweenLookAndTakeIsTold) {
    const std::string text = "1 2 3 4 5 6 7 8 9 10 11 12";
    LoopbackSockets sockets{SOCK_STREAM};
    sockets.send(text);
    sockets.close_write_end();
    steal_before_the_take = true;
    {
        TestHandleInput input{sockets.read_end(), HandleKind::stream_socket,
                              calls_with_a_socket_thief()};
        console::ValueReader reader{input, 10};
        for (int read = 0; read < 10; ++read) {
            Value value = untouched;
            static_cast<void>(reader.read(value));
        }
        reader.leave_rest();
        EXPECT_FALSE(steal_before_the_take) << "the input took without looking first";
        EXPECT_EQ(reader.error_number(), EBUSY);
    }
    EXPECT_EQ(sockets.left(), (std::vector<std::string>{text.substr(1)}));
}

// Each Windows error that means the same whichever call returns it, and
// those that a failed read gives a meaning of its own, such as another
// reader that took a mailslot's message between its size and its read, so
// that the next, too large, stays: the input tells the C library's errno
// for it.
unsigned long read_fails_with = 0;

[[nodiscard]] const console::WindowsCalls& calls_whose_reads_fail() noexcept {
    static const console::WindowsCalls calls = [] {
        console::WindowsCalls changed = real_calls();
        changed.read = [](console::Handle /*handle*/, void* /*buffer*/,
                          std::size_t /*size*/) -> long {
            errno = console::error_number_of_read(read_fails_with);
            return -1;
        };
        return changed;
    }();
    return calls;
}

TEST(WindowsCalls, EachErrorIsToldAsWhatItMeans) {
    struct Row {
        unsigned long windows_error;
        int error_number;
    };
    for (const Row& row : {Row{ERROR_INVALID_HANDLE, EBADF}, Row{ERROR_ACCESS_DENIED, EACCES},
                           Row{ERROR_LOCK_VIOLATION, EACCES}, Row{ERROR_BROKEN_PIPE, EPIPE},
                           Row{ERROR_DISK_FULL, ENOSPC}, Row{ERROR_HANDLE_DISK_FULL, ENOSPC},
                           Row{ERROR_NOT_ENOUGH_MEMORY, ENOMEM}, Row{ERROR_OUTOFMEMORY, ENOMEM},
                           Row{ERROR_INVALID_PARAMETER, EINVAL}, Row{ERROR_NEGATIVE_SEEK, EINVAL},
                           Row{ERROR_NOT_SUPPORTED, ENOSYS}, Row{ERROR_INVALID_FUNCTION, ENOSYS},
                           Row{ERROR_INSUFFICIENT_BUFFER, EMSGSIZE}, Row{ERROR_GEN_FAILURE, EIO}}) {
        SCOPED_TRACE(row.windows_error);
        read_fails_with = row.windows_error;
        WindowsSource source{WindowsHolder::file, "1 2 3"};
        TestHandleInput input{source.handle(), HandleKind::file, calls_whose_reads_fail()};
        const Reads ours = read_with(input, true);
        // A broken pipe is a pipe's end, not a failure.
        EXPECT_EQ(ours.error_number, row.error_number == EPIPE ? 0 : row.error_number);
    }
    // And as Windows itself returns one: a read from a handle opened only
    // for writing is refused.
    const TemporaryFile file{"1 2 3"};
    const OwnedHandle write_only{CreateFileA(file.path().c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                             nullptr)};
    std::array<char, 4> bytes{};
    errno = 0;
    EXPECT_EQ(real_calls().read(write_only.get(), bytes.data(), bytes.size()), -1);
    EXPECT_EQ(errno, EACCES);
}

// Lines that a console in line mode hands over, one a read, as the calls
// give them; past the last, the end.
std::vector<std::string> lines_typed;
std::size_t lines_read = 0;

[[nodiscard]] const console::WindowsCalls& calls_of_typed_lines() noexcept {
    static const console::WindowsCalls calls = [] {
        console::WindowsCalls changed = real_calls();
        changed.read = [](console::Handle /*handle*/, void* buffer, std::size_t size) -> long {
            if (lines_read == lines_typed.size()) {
                return 0;
            }
            const std::string& line = lines_typed[lines_read++];
            const std::size_t count = std::min(size, line.size());
            std::memcpy(buffer, line.data(), count);
            return static_cast<long>(count);
        };
        return changed;
    }();
    return calls;
}

// A Ctrl-Z ends the input where it stands inside a console's line, a
// mailslot's message or a datagram, as anywhere: nothing after it is read,
// and the line, message or datagram that holds it is the reader's. On a
// socket of unknown type, the Ctrl-Z is received to be seen, and so it is
// lost: that is told.
TEST(HandleInput, CtrlZInsideALineAMessageOrADatagramEndsTheInput) {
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

// An empty datagram ends the input, as on Linux, with no error: a datagram
// socket's takes it, as the reader's; a socket of unknown type leaves it,
// for the next reader, since it only looks at a datagram that it would cut.
TEST(HandleInput, EmptyDatagramEndsTheInput) {
    struct Row {
        console::HandlePlacement placement;
        std::vector<std::string> sent;
        std::string_view read;
        std::vector<std::string> left;
    };
    const Row rows[] = {
        {{HandleKind::datagram_socket}, {"1 2 3", "", "4 5 6"}, "1 2 3", {"4 5 6"}},
        {{HandleKind::socket_of_unknown_type, ENOTSOCK}, {"1", " ", "", "2"}, "1", {"", "2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(name_of(row.placement));
        LoopbackSockets sockets{SOCK_DGRAM};
        for (const std::string& datagram : row.sent) {
            sockets.send(datagram);
        }
        Reads ours;
        {
            TestHandleInput input{sockets.read_end(), row.placement};
            ours = read_with(input, true);
        }
        EXPECT_EQ(ours.values, model_reads(row.read).values);
        EXPECT_EQ(ours.error_number, 0);
        EXPECT_EQ(sockets.left(), row.left);
    }
}

// Which of a socket's receives fail, with what, and how often.
struct FailingReceives {
    bool peeks = false;
    bool takes = false;
    int error_number = 0;
    int left = 0;  // failures still to come
};
FailingReceives failing;

[[nodiscard]] long fail_or(long (*receive)(console::Handle, void*, std::size_t), bool fails,
                           console::Handle handle, void* buffer, std::size_t size) {
    if (fails && failing.left > 0) {
        --failing.left;
        errno = failing.error_number;
        return -1;
    }
    return receive(handle, buffer, size);
}

[[nodiscard]] const console::WindowsCalls& calls_whose_receives_fail() noexcept {
    static const console::WindowsCalls calls = [] {
        console::WindowsCalls changed = real_calls();
        changed.socket_peek = [](console::Handle handle, void* buffer, std::size_t size) {
            return fail_or(real_calls().socket_peek, failing.peeks, handle, buffer, size);
        };
        changed.socket_take = [](console::Handle handle, void* buffer, std::size_t size) {
            return fail_or(real_calls().socket_take, failing.takes, handle, buffer, size);
        };
        changed.pause = [] {};
        return changed;
    }();
    return calls;
}

// A receive that fails, a look or a take, on each kind of socket, is told
// with its errno, and nothing more is received: a datagram socket's error
// that comes after a look, such as a reset, too. A look, or a datagram's
// take, that was cut short (EINTR) or found a non-blocking socket empty
// (EAGAIN) is made again, and the reads read as ever.
TEST(HandleInput, FailedReceiveIsToldAsWhatItIs) {
    constexpr std::string_view text = "1 2 3 4 5 6 7 8 9 10 11 12 x";
    const console::HandlePlacement placements[] = {{HandleKind::stream_socket},
                                                   {HandleKind::datagram_socket},
                                                   {HandleKind::socket_of_unknown_type, ENOTSOCK}};
    for (const console::HandlePlacement& placement : placements) {
        for (const bool peeks : {true, false}) {
            for (const int why : {ECONNRESET, ECONNABORTED, ETIMEDOUT, EINTR, EAGAIN}) {
                SCOPED_TRACE(testing::Message()
                             << name_of(placement) << ", " << (peeks ? "a look" : "a take")
                             << " fails with " << why);
                const bool retried = why == EINTR || why == EAGAIN;
                if (retried && !peeks && placement.kind == HandleKind::stream_socket) {
                    continue;  // a stream's take follows a check of what it holds
                }
                LoopbackSockets sockets{
                    placement.kind == HandleKind::datagram_socket ? SOCK_DGRAM : SOCK_STREAM};
                sockets.send(text);
                failing = {peeks, !peeks, why, retried ? 1 : 1000};
                Reads ours;
                {
                    TestHandleInput input{sockets.read_end(), placement,
                                          calls_whose_receives_fail()};
                    ours = read_with(input, true);
                }
                EXPECT_EQ(failing.left, retried ? 0 : 999) << "received after the failure";
                if (retried) {
                    // A socket of unknown type loses the byte after the reads.
                    EXPECT_EQ(ours.values, model_reads(text).values);
                    EXPECT_EQ(ours.error_number, placement.cannot_leave_because);
                } else {
                    EXPECT_EQ(ours.error_number, why);
                }
            }
        }
    }
}

// Winsock's errors, each as what the call that returned it says: the input
// tells a reset, an abort and a timeout by name, and makes a call again
// that was cut short or found a non-blocking socket empty.
TEST(WindowsCalls, EachWinsockErrorIsToldAsWhatItMeans) {
    struct Row {
        int winsock_error;
        int error_number;
    };
    for (const Row& row :
         {Row{WSAEWOULDBLOCK, EAGAIN}, Row{WSAEINTR, EINTR}, Row{WSAEMSGSIZE, EMSGSIZE},
          Row{WSAECONNRESET, ECONNRESET}, Row{WSAECONNABORTED, ECONNABORTED},
          Row{WSAETIMEDOUT, ETIMEDOUT}, Row{WSAENOTSOCK, ENOTSOCK}, Row{WSAENETDOWN, EIO}}) {
        SCOPED_TRACE(row.winsock_error);
        EXPECT_EQ(console::error_number_of_winsock(row.winsock_error), row.error_number);
    }
}

// A non-blocking socket that holds nothing yet: Winsock says so, and the
// input pauses and looks again until the bytes come, which here they do
// at its first pause.
LoopbackSockets* sent_at_the_first_pause = nullptr;
std::string_view sent_then;
int pauses_made = 0;

TEST(HandleInput, EmptyNonBlockingSocketIsWaitedOnWithPauses) {
    constexpr std::string_view text = "1 2 3 4 5 6 7 8 9 10 11 12 x";
    console::WindowsCalls calls = real_calls();
    calls.pause = [] {
        if (pauses_made++ == 0) {
            sent_at_the_first_pause->send(sent_then);
            sent_at_the_first_pause->close_write_end();
        }
    };
    for (const console::HandlePlacement placement :
         {console::HandlePlacement{HandleKind::stream_socket},
          console::HandlePlacement{HandleKind::socket_of_unknown_type, ENOTSOCK}}) {
        SCOPED_TRACE(name_of(placement));
        LoopbackSockets sockets{SOCK_STREAM};
        u_long made_non_blocking = 1;
        ASSERT_EQ(ioctlsocket(reinterpret_cast<SOCKET>(sockets.read_end()),  // NOLINT
                              static_cast<long>(FIONBIO), &made_non_blocking),
                  0);
        // cppcheck-suppress danglingLifetime ; let go of below, before the sockets go
        sent_at_the_first_pause = &sockets;
        sent_then = text;
        pauses_made = 0;
        Reads ours;
        {
            TestHandleInput input{sockets.read_end(), placement, calls};
            ours = read_with(input, true);
        }
        sent_at_the_first_pause = nullptr;
        EXPECT_GT(pauses_made, 0);
        EXPECT_EQ(ours.values, model_reads(text).values);
        // A socket of unknown type loses the byte after the reads.
        EXPECT_EQ(ours.error_number, placement.cannot_leave_because);
    }
}

// A mailslot that holds no message yet is waited on, by a read, which
// here finds the message that comes as it is made: an empty mailslot's
// next message is none, not one too large to read.
const Mailslot* sent_at_the_read = nullptr;

TEST(HandleInput, EmptyMailslotIsWaitedOn) {
    constexpr std::string_view message = "1 2 3 4 5 6 7 8 9 10 11 12 x";
    console::WindowsCalls calls = real_calls();
    calls.read = [](console::Handle handle, void* buffer, std::size_t size) {
        if (sent_at_the_read != nullptr) {
            std::exchange(sent_at_the_read, nullptr)->send(message);
        }
        return real_calls().read(handle, buffer, size);
    };
    const Mailslot mailslot{{}};
    // cppcheck-suppress danglingLifetime ; let go of at the read, or below
    sent_at_the_read = &mailslot;
    Reads ours;
    {
        TestHandleInput input{mailslot.read_end(), HandleKind::mailslot, calls};
        ours = read_with(input, true);
    }
    EXPECT_EQ(std::exchange(sent_at_the_read, nullptr), nullptr) << "no read was made";
    EXPECT_EQ(ours.values, model_reads(message).values);
    EXPECT_EQ(ours.error_number, 0);
}

}  // namespace
