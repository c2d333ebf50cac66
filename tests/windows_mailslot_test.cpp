// Mailslots: a message per read, a message too large to read whole, and
// an empty mailslot waited on.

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

// A mailslot's messages are each read whole, one of just the window's size
// too: the one that holds the last number used is the reader's, and the
// next one too where the last number ends its message; those after it
// stay, whole.
TEST(WindowsMailslot, MailslotIsReadAMessageAtATime) {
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
    static const console::WindowsCalls calls =
        with_call_replaced(real_calls(), &console::WindowsCalls::mailslot_info,
                           [](console::Handle /*handle*/, unsigned long* next_size) {
                               *next_size = console::Input::look_capacity + 1;
                               return 0;
                           });
    return calls;
}

TEST(WindowsMailslot, MailslotMessageTooLargeToReadWholeIsLeftAndTold) {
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

// A mailslot that holds no message yet is waited on, by a read, which
// here finds the message that comes as it is made: an empty mailslot's
// next message is none, not one too large to read.
const Mailslot* sent_at_the_read = nullptr;

TEST(WindowsMailslot, EmptyMailslotIsWaitedOn) {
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
