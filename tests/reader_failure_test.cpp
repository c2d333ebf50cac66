// A read from the stream that fails is the end of the input at that byte,
// with the errno kept: the reads before it count, and from the failure on
// every read ends and stores nothing without touching the stream again.

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

#include "gtest_check_log.hpp"
#include "posix_reader_checks.hpp"
#include "reader_checks.hpp"

namespace {

TEST(ReaderFailure, FailureAtEveryByteEndsTheInputThere) {
    GoogleTestLog log;
    for (const std::string_view text : failure_texts) {
        for (std::size_t failure_at = 0; failure_at <= text.size(); ++failure_at) {
            SCOPED_TRACE(testing::Message() << "failure at byte " << failure_at);
            check_stream_failure_at(text, failure_at, log);
        }
    }
}

}  // namespace
