#pragma once

// What a descriptor is, as the input reads it.

#include "posix/looking_pipe.hpp"
#include "posix/system_calls.hpp"

namespace console {

// How a descriptor is read so that what the reader does not use stays for
// the next reader, as far as the descriptor allows. Each kind is one class
// of input, which DescriptorInputRoom makes from the placement.
enum class InputKind : unsigned char {
    pipe,           // a pipe or FIFO that tee(2) can look at: taken as used
    stream_socket,  // looked at with recv(MSG_PEEK), taken as used
    packet_socket,  // datagrams, sequenced packets: each read whole, however large
    file,           // a file: read ahead, then the offset goes back over what was not used
    terminal,       // a terminal in any mode: a byte per read, and in canonical mode the rest
                    // of the last number's line, at the leave
    byte_by_byte,   // a pseudo-terminal's master side, a pipe that cannot be looked at: a
                    // byte per read
    unknown,        // an input whose kind could not be told: a byte per read, each looked at
                    // first in case it is a socket that keeps packets
};

// What a descriptor is, by what fstat, getsockopt, tee and the terminal
// calls say it is, never by which of them failed. Where one failed, or the
// descriptor is none of the kinds above (a device, an eventfd), its kind is
// unknown. Where the rest cannot be left, as there and for a pipe that
// cannot be looked at, cannot_leave_because holds the errno of why, which
// tells any loss. A pipe's placement holds the looking pipe that its input
// takes.
struct Placement {
    InputKind kind = InputKind::unknown;
    int cannot_leave_because = 0;
    LookingPipe looking_pipe{};
};

[[nodiscard]] Placement placement_of(int descriptor,
                                     const SystemCalls& table = system_calls()) noexcept;

// The placement of a descriptor known to be a pipe: as a pipe, with its
// looking pipe, or byte by byte where tee cannot look at it.
[[nodiscard]] Placement pipe_placement(int descriptor, const SystemCalls& table) noexcept;

}  // namespace console
