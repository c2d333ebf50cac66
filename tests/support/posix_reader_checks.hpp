#pragma once

// The reader's checks that need POSIX: through each kind of descriptor, and
// through a C stream that fails on cue. Plain code, as reader_checks.hpp's.

#include <cstddef>
#include <string_view>

#include "posix/descriptor_input_room.hpp"
#include "reader_cases.hpp"
#include "reader_checks.hpp"

// The case read through a descriptor of this kind, by a reader told its
// reads or not; the last read's rest is what the next reader gets.
void check_reads_from_a_descriptor(const ReaderCase& reader_case, console::InputKind kind,
                                   bool told_the_reads, CheckLog& log);

// A failure ends the input, through a C stream whose read fails at this byte of the text.
void check_stream_failure_at(std::string_view text, std::size_t failure_at, CheckLog& log);
