#pragma once

// An input read all at once, for tests that hold one input's reads against
// another's: what each read returned and stored, and the errno kept.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/input.hpp"
#include "console/reader.hpp"
#include "reader_checks.hpp"
#include "stream_input.hpp"
#include "test_streams.hpp"

struct Reads {
    std::vector<console::ReadResult> results;
    std::vector<console::Value> values;
    std::string rest;  // what the next reader gets, where the test reads it
    int error_number = 0;
};

// More reads than the tests' texts hold numbers.
inline constexpr std::size_t whole_read_count = 12;

// Reads the input, by a reader told its reads or not, and leaves the rest.
[[nodiscard]] inline Reads read_with(console::Input& input, bool told_the_reads = false) {
    ReaderTold reader{input, told_the_reads, whole_read_count};
    Reads reads;
    for (std::size_t read = 0; read < whole_read_count; ++read) {
        console::Value value = untouched;
        reads.results.push_back(reader->read(value));
        reads.values.push_back(value);
    }
    reader->leave_rest();
    reads.error_number = reader->error_number();
    return reads;
}

// The reads of an input that holds these bytes and nothing else, and its rest.
[[nodiscard]] inline Reads model_reads(std::string_view bytes) {
    const MemoryStream stream{bytes};
    console::StreamInput input{stream.get()};
    Reads reads = read_with(input);
    reads.rest = stream.unread();
    return reads;
}
