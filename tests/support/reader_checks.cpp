/*
 * Holds a ValueReader against three kinds of expectation: the steps of a case, the C library's
 * fscanf, and the same text cut where a failure fell. Wherever a stream's position is compared,
 * the reader leaves its rest first, as it may still hold bytes that it has looked at but not used.
 */
#include "reader_checks.hpp"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "console/reader.hpp"
#include "memory_input.hpp"
#include "scanf_reference.hpp"
#include "stream_input.hpp"
#include "test_streams.hpp"

using console::ReadResult;
using console::Value;

// A read that stores nothing must also leave the destination alone: the second read of "12abc" is
// blocked, and the Value must still be 424242.
bool reads_as_stepped(console::ValueReader& reader, const ReaderStep& step) {
    Value value = untouched;
    const ReadResult result = reader.read(value);
    return result == step.result &&
           value == (step.result == ReadResult::stored ? step.value : untouched);
}

void check_reads_from_a_stream(const ReaderCase& reader_case, CheckLog& log) {
    const MemoryStream stream{reader_case.input};
    console::StreamInput input{stream.get()};
    console::ValueReader reader{input};
    for (std::size_t index = 0; index < reader_case.steps.size(); ++index) {
        const ReaderStep& step = reader_case.steps[index];
        log.check(reads_as_stepped(reader, step), reader_case.name, "stream: result or Value",
                  index + 1);
        // The first read of "5:6" has looked at the colon; only once that is put back does
        // unread() give ":6".
        reader.leave_rest();
        log.check(stream.unread() == step.rest, reader_case.name, "stream: rest", index + 1);
    }
    log.check(reader.error_number() == 0, reader_case.name, "stream: no error",
              reader_case.steps.size());
}

void check_what_the_reader_says_it_will_use(const ReaderCase& reader_case, CheckLog& log) {
    struct Looks {
        std::size_t size;
        const char* what;
    };
    static constexpr std::array<Looks, 5> looks{{
        {1, "looks of 1 byte: what the reader says it will use"},
        {2, "looks of 2 bytes: what the reader says it will use"},
        {3, "looks of 3 bytes: what the reader says it will use"},
        {5, "looks of 5 bytes: what the reader says it will use"},
        {64, "looks of 64 bytes: what the reader says it will use"},
    }};
    for (const Looks& each : looks) {
        MemoryInput input{reader_case.input, each.size};
        {
            // The results are dropped, since only the use of the bytes is judged here. The block
            // ends the reader's life before the input leaves its rest.
            console::ValueReader reader{input, reader_case.steps.size()};
            for (std::size_t read = 0; read < reader_case.steps.size(); ++read) {
                Value value = untouched;
                static_cast<void>(reader.read(value));
            }
        }
        input.leave_rest();
        log.check(input.misjudged() == 0, reader_case.name, each.what, reader_case.steps.size());
    }
}

void check_against_fscanf(std::string_view input, std::string_view subject, CheckLog& log) {
    const MemoryStream ours{input};
    const MemoryStream theirs{input};
    console::StreamInput our_input{ours.get()};
    console::ValueReader reader{our_input};
    // A read that lets the loop go on should have consumed at least a byte, so size() + 1 reads
    // are enough: "1" takes one to store 1 and one to find the end.
    for (std::size_t read = 1; read <= input.size() + 1; ++read) {
        const long before = std::ftell(ours.get());
        Value our_value = untouched;
        int their_value = untouched;
        const ReadResult our_read = reader.read(our_value);
        reader.leave_rest();
        const int their_result = scanf_reference::library_scan(theirs.get(), their_value);
        const auto our_result = static_cast<int>(our_read);
        // The second read of "4 -" gives -1 where fscanf gives 0; that passes because nothing is
        // left unread and the text ends in a sign.
        const bool same_result =
            our_result == their_result ||
            (ours.unread().empty() && scanf_reference::may_differ(our_read, their_result, input));
        // The first mismatch ends the comparison, as the two streams may no longer stand at the
        // same place.
        if (!log.check(ours.unread() == theirs.unread(), subject, "fscanf: rest", read) ||
            !log.check(same_result, subject, "fscanf: result", read) ||
            !log.check(our_value == their_value, subject, "fscanf: Value", read)) {
            return;
        }
        // A blocked read that took a sign, as in "--5", has moved, so the loop goes on; one that
        // did not move would block again at the same character.
        if (our_result == -1 || (our_result == 0 && std::ftell(ours.get()) == before)) {
            return;
        }
    }
    log.check(false, subject, "fscanf: the reads came to a stop", input.size() + 1);
}

void check_failure_ends_the_input(console::Input& input, bool told_the_reads, std::string_view text,
                                  const FailingSource& source, std::string_view subject,
                                  CheckLog& log) {
    // Kept until the reads are over, because the source is asked only then where the text has to
    // be cut.
    std::array<ReadResult, reads_after_failure> results{};
    std::array<Value, reads_after_failure> values{};
    int calls_at_the_end = -1;
    {
        ReaderTold reader{input, told_the_reads, reads_after_failure};
        for (std::size_t read = 0; read < reads_after_failure; ++read) {
            values[read] = untouched;
            results[read] = reader->read(values[read]);
            // Only the first end is noted, so that a call made by any later read shows up as a
            // difference.
            if (results[read] == ReadResult::ended && calls_at_the_end < 0) {
                calls_at_the_end = source.calls();
            }
        }
        reader->leave_rest();
        log.check(reader->error_number() == (source.failed() ? EIO : 0), subject,
                  "failure: its errno is kept", reads_after_failure);
    }
    // If "7-8" fails after one byte, the model reads "7": it stores 7 and then finds the end.
    const MemoryStream cut{text.substr(0, source.bytes_before_failure())};
    console::StreamInput cut_input{cut.get()};
    console::ValueReader model{cut_input};
    for (std::size_t read = 0; read < reads_after_failure; ++read) {
        Value expected = untouched;
        const ReadResult result = model.read(expected);
        log.check(results[read] == result && values[read] == expected, subject,
                  "failure: the same read as on the text cut there", read + 1);
    }
    if (calls_at_the_end >= 0) {
        log.check(source.calls() == calls_at_the_end, subject,
                  "failure: no read after the end calls the source", reads_after_failure);
    }
    if (!source.failed()) {
        return;
    }
    // The failure may also have come as the rest was left, after the reads.
    const int calls_after_the_reads = source.calls();
    // A new reader on the same input: the failure has to be kept by the input, not just by the
    // reader that met it.
    console::ValueReader later{input};
    Value value = untouched;
    const bool ended = later.read(value) == ReadResult::ended;
    // cppcheck-suppress knownConditionTrueFalse ; the read may have called the source
    log.check(ended && source.calls() == calls_after_the_reads, subject,
              "failure: a later reader finds the end at once", 1);
    later.leave_rest();
    log.check(later.error_number() == EIO, subject, "failure: a later reader keeps its errno", 1);
}
