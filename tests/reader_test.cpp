// The reader, one read at a time: what each read returns, stores and leaves
// unread, on text that covers every rule of the number format.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "console/reader.hpp"
#include "reader_cases.hpp"
#include "test_streams.hpp"

namespace {

using console::ReadResult;
using console::Value;

constexpr Value untouched = 424242;

class ReaderTable : public testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTable, ReadsStepByStep) {
    const ReaderCase& test_case = GetParam();
    MemoryStream stream{test_case.input};
    console::ValueReader reader{stream.get()};

    for (std::size_t index = 0; index < test_case.steps.size(); ++index) {
        const ReaderStep& step = test_case.steps[index];
        SCOPED_TRACE("read " + std::to_string(index + 1));
        Value destination = untouched;
        EXPECT_EQ(reader.read(destination), step.result);
        EXPECT_EQ(destination, step.result == ReadResult::stored ? step.value : untouched);
        EXPECT_EQ(stream.unread(), step.rest);
    }
    EXPECT_EQ(reader.error_number(), 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ReaderTable, testing::ValuesIn(reader_cases()),
                         [](const testing::TestParamInfo<ReaderCase>& info) {
                             return std::string{info.param.name};
                         });

}  // namespace
