#pragma once

// What a handle is, as the input reads it.

#include "windows/windows_calls.hpp"

namespace console {

// How a handle is read so that what the reader does not use stays for the
// next reader, as far as the handle allows. Each kind is one class of
// input, which HandleInputRoom chooses from it.
enum class HandleKind : unsigned char {
    file,                    // read ahead; the file pointer is set back over what was not used
    pipe,                    // looked at without taking; only what the reads used is taken
    line_console,            // a console in line mode: a line per read, the reader's whole
    mailslot,                // a message per read, each the reader's whole
    stream_socket,           // looked at with recv(MSG_PEEK); only what the reads used is taken
    datagram_socket,         // a datagram per read, each the reader's whole
    socket_of_unknown_type,  // a byte per receive, where no datagram is cut
    byte_by_byte,            // a console out of line mode, a pipe that cannot be looked at, another
                             // device or an unknown handle: a byte per read
};

// What a handle is, by what GetFileType, GetNamedPipeInfo, GetMailslotInfo,
// Winsock's SO_TYPE and GetConsoleMode say, and by whether a disk handle seeks and a pipe can
// be looked at; never by which read fails. Where the handle is none of
// those, or cannot be looked at, cannot_leave_because holds the errno of why,
// which tells any loss.
struct HandlePlacement {
    HandleKind kind = HandleKind::byte_by_byte;
    int cannot_leave_because = 0;
};

[[nodiscard]] HandlePlacement placement_of(Handle handle,
                                           const WindowsCalls& table = windows_calls()) noexcept;

}  // namespace console
