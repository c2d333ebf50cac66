#pragma once

// What a handle is, as the input reads it.

#include "windows/windows_calls.hpp"

namespace console {

// How a handle is read so that what the reader does not use stays for the
// next reader, as far as the handle allows. Each kind is one class of
// input, which HandleInput chooses from it.
enum class HandleKind : unsigned char {
    file,          // read ahead; the file pointer is set back over what was not used
    pipe,          // looked at without taking; only what the reads used is taken
    byte_by_byte,  // a pipe that cannot be looked at: read a byte at a time
    other,         // a console or a device: read as it delivers
};

// What a handle is, by what GetFileType says, and by whether a disk handle
// seeks and a pipe can be looked at; any other is read as it delivers, and
// its first read tells why, if it fails.
[[nodiscard]] HandleKind placement_of(Handle handle,
                                      const WindowsCalls& calls = windows_calls()) noexcept;

}  // namespace console
