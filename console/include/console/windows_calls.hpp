#pragma once

// Windows only: every system call that the handle input and output make, in
// one table, which the tests replace to inject faults. Each call that fails
// returns -1 with errno set to the C library's errno for the Windows error,
// as a POSIX call would, so that a failure is told in the same words.

#include <cstddef>
#include <cstdint>

namespace console {

// A Windows HANDLE, without <windows.h> in every file that names one.
using Handle = void*;

// What GetFileType tells of a handle.
enum class HandleType : unsigned char { disk, pipe, character, unknown };

struct WindowsCalls {
    // ReadFile: the bytes read, 0 at the end of a file. A pipe whose writer
    // has gone fails with EPIPE. A read of 0 bytes from a pipe waits until
    // it holds some, or its writer has gone, and takes none.
    long (*read)(Handle handle, void* buffer, std::size_t size);
    long (*write)(Handle handle, const void* buffer, std::size_t size);
    // PeekNamedPipe: copies what the pipe holds, taking none.
    long (*peek)(Handle handle, void* buffer, std::size_t size);
    // SetFilePointerEx from the current position: the new position.
    std::int64_t (*seek)(Handle handle, std::int64_t distance);
    HandleType (*type)(Handle handle);
    int (*close)(Handle handle);
};

[[nodiscard]] const WindowsCalls& windows_calls() noexcept;

// The errno that the C library gives for a Windows error, EIO where it has
// none of its own.
[[nodiscard]] int error_number_of(unsigned long windows_error) noexcept;

}  // namespace console
