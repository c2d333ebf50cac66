#pragma once

// System calls for the descriptor input and output that fail on cue: the
// real calls, with faults injected in the order that a script gives, one
// per call to read, write, tee, splice, recv, lseek and close (the last two
// fail only with Fault::failure), and pipes that cannot be made. The script
// is global, as the calls are plain function pointers; one input or output
// at a time may use it.

#include <sys/types.h>

#include <cstddef>
#include <vector>

#include "console/descriptor_input.hpp"

enum class Fault : unsigned char {
    none,
    short_call,   // the call is made for fewer bytes than asked, at least one
    interrupted,  // fails with EINTR, doing nothing
    would_block,  // fails with EAGAIN, doing nothing
    failure,      // fails with EIO, doing nothing
    unsupported,  // fails with ENOSYS, doing nothing
    invalid,      // fails with EINVAL, doing nothing
};

// Starts a script for an input of this kind on this descriptor; after its
// last fault, the calls run plainly. Where takes_before_showing, what a
// pipe or socket looked at is shown only once the take that follows it
// went through, as for a reader told how many reads it makes.
void start_faults(console::InputKind kind, int descriptor, std::vector<Fault> script_of_faults,
                  bool takes_before_showing = false);

// From now until the next script, making a pipe fails with this errno.
void fail_pipes(int error_number);

// From now until the next script, every splice fails with this errno.
void fail_splices(int error_number);

// Before the take of this number (from 1), another reader takes one byte
// of what the input looked at, or all that the stream holds. An input that
// calls on and on is stopped, as one that spins.
void another_reader_before_take(int take, bool takes_all = false);

// Where in the stream the byte that the other reader took stood.
[[nodiscard]] std::size_t byte_another_reader_took();

// Writes to the script's descriptor so far.
[[nodiscard]] int writes_made();

// Waits with poll so far.
[[nodiscard]] int polls_made();

// Whether the calls waited as a blocking call would have, under a script
// of this fault on a non-blocking descriptor: for these events after each
// EAGAIN, and never otherwise.
[[nodiscard]] bool waited_as_a_blocking_call_would(Fault fault, short events);

// Takes from a pipe or socket (splice, or recv without MSG_PEEK) so far.
[[nodiscard]] int takes_made();

// Calls to read, tee, splice, recv and lseek since the script started.
[[nodiscard]] int calls_made();

// How far into the stream the input has been shown bytes: where its input
// ends if a fault of Fault::failure came.
[[nodiscard]] std::size_t bytes_shown();

[[nodiscard]] const console::SystemCalls& faulty_calls() noexcept;
