#pragma once

// What a descriptor is, as the input reads it.

#include "posix/system_calls.hpp"

namespace console {

// How a descriptor is read so that what the reader does not use stays for
// the next reader, as far as the descriptor allows. Each kind is one class
// of input, which DescriptorInput chooses from it.
enum class InputKind : unsigned char {
    pipe,           // a pipe or FIFO: looked at through tee(2), taken as used
    stream_socket,  // looked at with recv(MSG_PEEK), taken as used
    packet_socket,  // datagrams, sequenced packets: each read whole, however large
    file,           // a file: read ahead, then the offset goes back over what was not used
    terminal,       // a terminal in any mode: a byte per read, and in canonical mode the rest
                    // of the last number's line, at the leave
    byte_by_byte,   // a pseudo-terminal's master side, a pipe that cannot be looked at, an
                    // input of unknown kind: a byte per read
};

// What a descriptor is, by what fstat, getsockopt and the terminal calls
// say it is, never by which of them failed. Where one failed, or the
// descriptor is none of the kinds above (a device, an eventfd), its kind is
// unknown: it is read a byte at a time, and unknown_because holds the
// errno of the call that could not place it, which tells any loss.
struct Placement {
    InputKind kind = InputKind::byte_by_byte;
    int unknown_because = 0;
};

[[nodiscard]] Placement placement_of(int descriptor,
                                     const SystemCalls& calls = system_calls()) noexcept;

}  // namespace console
