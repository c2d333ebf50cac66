#pragma once

// System calls for the descriptor input and output that fail on cue: the
// real calls, with faults injected in the order that a script gives, one
// per call to read, write, tee, splice, recv, lseek and close (the last two
// fail only with Fault::failure), and pipes that cannot be made or looked
// at. The script is global, as the calls are plain function pointers; one
// input or output at a time may use it. A script starts before the input
// that it serves is made, since an input may make calls as it is made.

#include <sys/types.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "posix/descriptor_input_room.hpp"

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

// Starts a script for an output on this descriptor.
void start_output_faults(int descriptor, std::vector<Fault> script_of_faults);

// From now until the next script, making a pipe fails with this errno.
void fail_pipes(int error_number);

// From now until the next script, every tee fails with this errno: the
// pipe cannot be looked at.
void fail_tees(int error_number);

// From now until the next script, every splice fails with this errno.
void fail_splices(int error_number);

// Another reader of the stream takes bytes right before the input's take
// of this number (from 1): as many as it asks, up to all that the stream
// holds. An input that calls on and on is stopped, as one that spins.
void another_reader(int before_take, std::size_t takes = 1);

// The bytes to ask for, for another reader that takes all the stream holds.
inline constexpr std::size_t all_it_holds = std::size_t{1} << 20U;

// As another_reader, with the stream's writer still there: it writes
// then_written into the end given and closes it once the input looks
// again, or as soon as a take waits for bytes, as a take that waits would
// find them.
void another_reader_with_writer(int before_take, std::size_t takes, int writer,
                                std::string_view then_written);

// The writer above writes now, if it has not yet, and closes: an input that
// stopped before it wrote leaves the stream to end all the same.
void writer_finishes();

// Whether a take from a socket was made to wait where the stream was
// empty and its writer still there.
[[nodiscard]] bool a_take_waited();

// The input's take that the other reader raced: where in the stream its
// bytes began, and how many it asked for.
struct RacedTake {
    std::size_t stream_at = 0;
    std::size_t asked = 0;
};

[[nodiscard]] RacedTake raced_take();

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
