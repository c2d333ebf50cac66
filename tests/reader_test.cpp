// The reader, one read at a time: what each read returns, stores and leaves
// unread, on text that covers every rule of the number format, through a C
// stream and, on POSIX, through each kind of descriptor.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "console/input.hpp"
#include "console/reader.hpp"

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

class ReaderTable : public testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTable, ReadsStepByStepFromAStream) {
    GoogleTestLog log;
    check_reads_from_a_stream(GetParam(), log);
}

// Bytes in memory, a few at a look, that hold what the reader says it will
// use of each look against what its reads then use: an input that takes
// those bytes before the reader sees them, as a pipe does, loses none and
// takes none too many only where the two are the same.
class DemandCheck final : public console::Input {
  public:
    DemandCheck(std::string_view bytes, std::size_t window_size) noexcept
        : bytes_{bytes}, window_size_{window_size} {}
    DemandCheck(const DemandCheck&) = delete;
    DemandCheck& operator=(const DemandCheck&) = delete;
    DemandCheck(DemandCheck&&) = delete;
    DemandCheck& operator=(DemandCheck&&) = delete;
    ~DemandCheck() = default;

    // Looks whose use differed from what the reader said it would use.
    [[nodiscard]] int misjudged() const noexcept { return misjudged_; }

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override {
        used(looked_);  // a new look means the last one was used up
        looked_ = std::min(window_size_, bytes_.size() - position_);
        const auto* const start = reinterpret_cast<const unsigned char*>(bytes_.data());
        return {start + position_, looked_};
    }

    [[nodiscard]] std::span<const unsigned char> claim(
        std::span<const unsigned char> looked) noexcept override {
        needed_ = bytes_needed(looked);
        return looked;
    }

    void leave(std::size_t used_bytes, std::size_t /*unused*/) noexcept override {
        used(used_bytes);
        looked_ = 0;
    }

    void used(std::size_t count) noexcept {
        position_ += count;
        misjudged_ += static_cast<int>(count != needed_);
        needed_ = 0;
    }

    std::string_view bytes_;
    std::size_t window_size_;
    std::size_t position_ = 0;
    std::size_t looked_ = 0;
    std::size_t needed_ = 0;
    int misjudged_ = 0;
};

// Looks of every size, so that they start at every place in the case: in
// white space right after a read, right after a sign, right after a digit.
TEST_P(ReaderTable, SaysWhatItWillUseOfEachLook) {
    const ReaderCase& reader_case = GetParam();
    for (const std::size_t window_size : {1U, 2U, 3U, 5U, 64U}) {
        SCOPED_TRACE(testing::Message() << "looks of " << window_size << " bytes");
        DemandCheck input{reader_case.input, window_size};
        {
            console::ValueReader reader{input, reader_case.steps.size()};
            for (std::size_t read = 0; read < reader_case.steps.size(); ++read) {
                console::Value value = untouched;
                static_cast<void>(reader.read(value));
            }
        }
        input.leave_rest();
        EXPECT_EQ(input.misjudged(), 0);
    }
}

#if !defined(_WIN32)
TEST_P(ReaderTable, LeavesTheRestInEachKindOfDescriptor) {
    GoogleTestLog log;
    for (const bool told_the_reads : {false, true}) {
        for (const console::InputKind kind : checked_kinds) {
            SCOPED_TRACE(testing::Message()
                         << name_of(kind) << (told_the_reads ? ", told the reads" : ""));
            check_reads_from_a_descriptor(GetParam(), kind, told_the_reads, log);
        }
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(Inputs, ReaderTable, testing::ValuesIn(reader_cases()),
                         [](const testing::TestParamInfo<ReaderCase>& info) {
                             return std::string{info.param.name};
                         });

}  // namespace
