#pragma once

// Windows calls for the handle input that fail on cue: the reads and looks
// before the failure each deliver at most one byte, and the next one fails
// with EIO; no call may follow it. The script is global, as the calls are
// plain function pointers; one input at a time may use it.

#include <cstddef>

#include "windows/handle_input_room.hpp"
#include "windows/windows_calls.hpp"

struct HandleScript {
    console::HandleKind kind = console::HandleKind::file;
    int short_calls = 0;
    bool faulty = true;               // false: every call as the system makes it
    bool steal_before_check = false;  // another reader takes a byte before a take
    bool steal_to_the_end = false;    // it takes all, to the writer's end
    int calls = 0;
    bool failed = false;
    int calls_after_failure = 0;
    std::size_t shown = 0;  // how far into the stream the input was shown bytes
    std::size_t taken = 0;  // what a pipe gave up
};

extern HandleScript script;

// The calls as the system makes them, for tables that change only some.
[[nodiscard]] const console::WindowsCalls& real_calls() noexcept;

// Reads, looks and seeks as the script says; the rest as the system makes them.
[[nodiscard]] const console::WindowsCalls& faulty_calls() noexcept;

// A non-blocking pipe: empty for a while, as each look and each read of it
// finds, then as it comes; or, for a write, full for a while. The calls
// pause instead of sleeping, and count the pauses.
struct NonBlocking {
    int empty_for = 0;  // looks and reads that find the pipe empty, or writes it full
    int pauses = 0;
};

extern NonBlocking non_blocking;

// Reads, looks, writes and pauses as non_blocking says.
[[nodiscard]] const console::WindowsCalls& non_blocking_calls() noexcept;
