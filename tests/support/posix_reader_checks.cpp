#include "posix_reader_checks.hpp"

#include <cerrno>
#include <cstdio>

#include "console/reader.hpp"
#include "cookie_streams.hpp"
#include "descriptor_sources.hpp"
#include "stream_input.hpp"

namespace {

using console::ReadResult;
using console::Value;

// What the next reader of the descriptor gets after the case's last read.
// The text went as one packet, which is the reader's whole.
[[nodiscard]] std::string_view rest_after_the_reads(const ReaderCase& reader_case,
                                                    console::InputKind kind) {
    if (tested(kind).packets) {
        return {};
    }
    std::string_view rest = reader_case.steps.back().rest;
    if (kind == console::InputKind::byte_by_byte && !rest.empty() &&
        reader_case.steps.back().result != ReadResult::ended) {
        rest.remove_prefix(1);  // without a look that takes nothing, the byte put back is gone
    }
    return rest;
}

class StreamFailure final : public FailingSource {
  public:
    explicit StreamFailure(const FailingStream& stream, std::size_t failure_at) noexcept
        : stream_{stream}, failure_at_{failure_at} {}

    [[nodiscard]] int calls() const override { return stream_.calls(); }
    [[nodiscard]] bool failed() const override { return stream_.failed(); }
    [[nodiscard]] std::size_t bytes_before_failure() const override { return failure_at_; }

  private:
    const FailingStream& stream_;
    std::size_t failure_at_;
};

}  // namespace

// A reader told how many reads it makes has a pipe or a socket give up
// exactly what those reads use, before they use it: the rest is there even
// before the reader leaves it.
void check_reads_from_a_descriptor(const ReaderCase& reader_case, console::InputKind kind,
                                   bool told_the_reads, CheckLog& log) {
    const DescriptorSource source{kind, reader_case.input};
    TestInput input{source.descriptor(), kind};
    ReaderTold reader{input, told_the_reads, reader_case.steps.size()};
    for (std::size_t index = 0; index < reader_case.steps.size(); ++index) {
        log.check(reads_as_stepped(*reader, reader_case.steps[index]), reader_case.name,
                  "descriptor: result or Value", index + 1);
    }
    const std::string_view rest = rest_after_the_reads(reader_case, kind);
    const std::size_t last = reader_case.steps.size();
    if (told_the_reads && looks_without_taking(kind)) {
        log.check(source.rest_is(rest), reader_case.name, "descriptor: rest before leaving", last);
        reader->leave_rest();
    } else {
        reader->leave_rest();
        log.check(source.rest_is(rest), reader_case.name, "descriptor: rest", last);
    }
    log.check(reader->error_number() == 0, reader_case.name, "descriptor: no error", last);
}

// The stream reads ahead 4 bytes, so that failures fall both at a refill of
// a full buffer and after a short read.
void check_stream_failure_at(std::string_view text, std::size_t failure_at, CheckLog& log) {
    FailingStream failing{text, failure_at, 4};
    console::StreamInput input{failing.get()};
    const StreamFailure source{failing, failure_at};
    check_failure_ends_the_input(input, false, text, source, text, log);
    // The stream forgets its failure; the input must not take the next one
    // for the first.
    std::clearerr(failing.get());
    console::ValueReader reader{input};
    Value value = untouched;
    static_cast<void>(reader.read(value));
    log.check(!failing.failed() || reader.error_number() == EIO, text,
              "failure: the first errno is kept after the stream forgets it", 1);
}
