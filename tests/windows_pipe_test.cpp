// Windows' pipes: another reader between the look and the take, takes in
// parts and their failures, pipes that cannot be looked at, and
// non-blocking pipes.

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

// Another reader takes a byte from the pipe between the look and the take:
// the input tells it, takes nothing more, and so counts no byte twice.
TEST(WindowsPipe, AnotherReaderBetweenLookAndTakeIsTold) {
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
TEST(WindowsPipe, AnotherReaderEmptyingAClosedPipeIsTold) {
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
    static const console::WindowsCalls calls =
        with_call_replaced(real_calls(), &console::WindowsCalls::read, scripted_take_read);
    return calls;
}

TEST(WindowsPipe, TakeGoesOnInPartsAndTellsHowItFailed) {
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
    static const console::WindowsCalls calls =
        with_call_replaced(real_calls(), &console::WindowsCalls::peek, refused_peek);
    return calls;
}

// A pipe that cannot be looked at is read a byte at a time: the reads read
// as ever, and only the byte that ended the last number is lost, told with
// the errno of the refused look.
TEST(WindowsPipe, PipeThatCannotBeLookedAtIsReadAByteAtATime) {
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
        expect_one_byte_lost_and_told(ours, source.rest(), model, console::error_number_of(why));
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
    static const console::WindowsCalls calls =
        with_call_replaced(real_calls(), &console::WindowsCalls::peek, one_byte_short_peek);
    return calls;
}

// A pipe that holds fewer bytes than the take needs is told, and nothing is
// taken, whatever the storage holds past what the look found.
TEST(WindowsPipe, PipeHoldingLessThanATakeNeedsIsTold) {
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
TEST(WindowsPipe, EmptyNonBlockingPipeIsWaitedOnWithPauses) {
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

}  // namespace
