// A read from the stream that fails is the end of the input at that byte,
// with the errno kept: the reads before it count, and from the failure on
// every read ends and stores nothing without touching the stream again.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/reader.hpp"
#include "console/stream_input.hpp"
#include "cookie_streams.hpp"
#include "test_streams.hpp"

namespace {

using console::ReadResult;
using console::Value;

constexpr Value untouched = 424242;
// The stream reads ahead this many bytes, so that failures fall both at a
// refill of a full buffer and after a short read.
constexpr std::size_t buffer_size = 4;
constexpr int read_limit = 12;

// Every kind of place for a failure: inside white space, right after a sign,
// inside and after digits, and in front of a character that blocks.
constexpr std::string_view inputs[] = {
    " -12  +345\t6\n",
    "7-8 +\v- 90x",
};

void expect_failure_ends_the_input(std::string_view input, std::size_t failure_at) {
    SCOPED_TRACE(testing::Message() << "input \"" << input << "\", failure at byte " << failure_at);
    const std::string before_failure{input.substr(0, failure_at)};
    // The second failure tells whether the reader ever asks again.
    ScriptedStream failing{{ScriptedStream::text(before_failure), ScriptedStream::failure(EIO),
                            ScriptedStream::failure(EBADF),
                            ScriptedStream::text(std::string{input.substr(failure_at)})},
                           buffer_size};
    MemoryStream ending{before_failure};
    console::StreamInput failing_input{failing.get()};
    console::StreamInput ending_input{ending.get()};
    console::ValueReader reader{failing_input};
    console::ValueReader model{ending_input};

    bool reached_the_end = false;
    int calls_at_the_end = 0;
    for (int read = 1; read <= read_limit; ++read) {
        Value value = untouched;
        Value expected = untouched;
        const ReadResult result = reader.read(value);
        ASSERT_EQ(result, model.read(expected)) << "read " << read;
        ASSERT_EQ(value, expected) << "read " << read;
        if (result == ReadResult::ended) {
            if (!reached_the_end) {
                calls_at_the_end = failing.calls();
            }
            reached_the_end = true;
        }
    }
    if (!reached_the_end) {
        EXPECT_EQ(reader.error_number(), 0) << "the reads never came to the failure";
        return;
    }
    EXPECT_EQ(failing.calls(), calls_at_the_end) << "a read after the failure touched the stream";
    EXPECT_EQ(reader.error_number(), EIO);
    // The stream forgets its failure; the reader must not take the next one
    // for the first.
    std::clearerr(failing.get());
    Value value = untouched;
    static_cast<void>(reader.read(value));
    EXPECT_EQ(reader.error_number(), EIO);
}

TEST(ReaderFailures, FailureAtEveryByteEndsTheInputThere) {
    for (const std::string_view input : inputs) {
        for (std::size_t failure_at = 0; failure_at <= input.size(); ++failure_at) {
            expect_failure_ends_the_input(input, failure_at);
        }
    }
}

}  // namespace
