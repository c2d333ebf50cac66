// The reader, one read at a time: what each read returns, stores and leaves
// unread, on text that covers every rule of the number format, through a C
// stream and, on POSIX, through each kind of descriptor.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "gtest_check_log.hpp"
#include "reader_cases.hpp"
#include "reader_checks.hpp"

#if !defined(_WIN32)
#include "descriptor_sources.hpp"
#include "posix_reader_checks.hpp"
#endif

// Names a case in GoogleTest's messages; found by argument-dependent lookup.
void PrintTo(const ReaderCase& reader_case, std::ostream* out) {
    *out << reader_case.name;
}

namespace {

class Reader : public testing::TestWithParam<ReaderCase> {};

TEST_P(Reader, ReadsStepByStepFromAStream) {
    GoogleTestLog log;
    check_reads_from_a_stream(GetParam(), log);
}

TEST_P(Reader, SaysWhatItWillUseOfEachLook) {
    GoogleTestLog log;
    check_what_the_reader_says_it_will_use(GetParam(), log);
}

#if !defined(_WIN32)
TEST_P(Reader, LeavesTheRestInEachKindOfDescriptor) {
    GoogleTestLog log;
    for (const bool told_the_reads : {false, true}) {
        for (const TestedKind& row : tested_kinds) {
            SCOPED_TRACE(testing::Message()
                         << row.name << (told_the_reads ? ", told the reads" : ""));
            check_reads_from_a_descriptor(GetParam(), row.kind, told_the_reads, log);
        }
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(Inputs, Reader, testing::ValuesIn(reader_cases()),
                         [](const testing::TestParamInfo<ReaderCase>& info) {
                             return std::string{info.param.name};
                         });

}  // namespace
