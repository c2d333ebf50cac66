// The reader, one read at a time: what each read returns, stores and leaves
// unread, on text that covers every rule of the number format, through a C
// stream and, on POSIX, through each kind of descriptor.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

#include "console/input.hpp"
#include "console/reader.hpp"
#include "console/stream_input.hpp"
#include "reader_cases.hpp"
#include "test_streams.hpp"

#if !defined(_WIN32)
#include "descriptor_sources.hpp"
#endif

// Names a case in GoogleTest's messages; found by argument-dependent lookup.
void PrintTo(const ReaderCase& reader_case, std::ostream* out) {
    *out << reader_case.name;
}

namespace {

using console::ReadResult;
using console::Value;

constexpr Value untouched = 424242;

void expect_read(console::ValueReader& reader, const ReaderStep& step) {
    Value destination = untouched;
    EXPECT_EQ(reader.read(destination), step.result);
    EXPECT_EQ(destination, step.result == ReadResult::stored ? step.value : untouched);
}

class ReaderTable : public testing::TestWithParam<ReaderCase> {};

// The rest is checked after every read: leaving it and reading on must
// change nothing.
TEST_P(ReaderTable, ReadsStepByStepFromAStream) {
    const ReaderCase& test_case = GetParam();
    MemoryStream stream{test_case.input};
    console::StreamInput input{stream.get()};
    console::ValueReader reader{input};

    for (std::size_t index = 0; index < test_case.steps.size(); ++index) {
        SCOPED_TRACE("read " + std::to_string(index + 1));
        expect_read(reader, test_case.steps[index]);
        reader.leave_rest();
        EXPECT_EQ(stream.unread(), test_case.steps[index].rest);
    }
    EXPECT_EQ(reader.error_number(), 0);
}

#if !defined(_WIN32)
[[nodiscard]] bool looks_without_taking(console::InputKind kind) {
    return kind == console::InputKind::pipe || kind == console::InputKind::stream_socket;
}

// The last read's rest is what the next reader of the descriptor gets.
// A reader told how many reads it makes has a pipe or a socket give up
// exactly what those reads use, before they use it: the rest is there
// even before the reader leaves it.
TEST_P(ReaderTable, LeavesTheRestInEachKindOfDescriptor) {
    const ReaderCase& test_case = GetParam();
    for (const bool told_the_reads : {false, true}) {
        for (const console::InputKind kind :
             {console::InputKind::seekable, console::InputKind::pipe,
              console::InputKind::stream_socket, console::InputKind::byte_by_byte}) {
            SCOPED_TRACE(testing::Message()
                         << name_of(kind) << (told_the_reads ? ", told the reads" : ""));
            const DescriptorSource source{kind, test_case.input};
            TestInput input{source.descriptor(), kind};
            std::optional<console::ValueReader> reader;
            if (told_the_reads) {
                reader.emplace(input, test_case.steps.size());
            } else {
                reader.emplace(input);
            }
            for (std::size_t index = 0; index < test_case.steps.size(); ++index) {
                SCOPED_TRACE("read " + std::to_string(index + 1));
                expect_read(*reader, test_case.steps[index]);
            }
            const std::string_view expected_rest = test_case.steps.back().rest;
            if (told_the_reads && looks_without_taking(kind)) {
                EXPECT_EQ(source.rest(), expected_rest) << "before the rest was left";
                reader->leave_rest();
                EXPECT_EQ(reader->error_number(), 0);
                continue;
            }
            reader->leave_rest();
            EXPECT_EQ(reader->error_number(), 0);
            if (kind == console::InputKind::byte_by_byte && !expected_rest.empty() &&
                test_case.steps.back().result != ReadResult::ended) {
                // Without a look that takes nothing, the byte put back is gone.
                EXPECT_EQ(source.rest(), expected_rest.substr(1));
            } else {
                EXPECT_EQ(source.rest(), expected_rest);
            }
        }
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(Inputs, ReaderTable, testing::ValuesIn(reader_cases()),
                         [](const testing::TestParamInfo<ReaderCase>& info) {
                             return std::string{info.param.name};
                         });

}  // namespace
