/*
 * Wraps Win32 handle calls as functions that fail the POSIX way, and gathers them in one table
 * that windows_calls hands out. The wrappers that can fail return a count, a position or 0 on
 * success; otherwise they go through failed, which returns -1 with errno chosen by
 * error_number_of. Callers may get fewer bytes than they asked for.
 */
#include "console/windows_calls.hpp"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace console {
namespace {

// A Windows call that failed, as a POSIX call fails.
long failed() noexcept {
    // GetLastError holds only the latest error, so no other Windows call may come between the
    // failure and this.
    errno = error_number_of(GetLastError());
    return -1;
}

// Caps a request at 2147483647 bytes, so that the count also fits Windows' 32-bit long without
// turning negative: a request for 3000000000 is cut to that, and the rest needs another call.
[[nodiscard]] DWORD size_of_one_call(std::size_t size) noexcept {
    return static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max() / 2));
}

long read_file(Handle handle, void* buffer, std::size_t size) {
    DWORD count = 0;
    if (ReadFile(handle, buffer, size_of_one_call(size), &count, nullptr) == FALSE) {
        return failed();
    }
    return static_cast<long>(count);
}

long write_file(Handle handle, const void* buffer, std::size_t size) {
    DWORD count = 0;
    if (WriteFile(handle, buffer, size_of_one_call(size), &count, nullptr) == FALSE) {
        return failed();
    }
    return static_cast<long>(count);
}

long peek_pipe(Handle handle, void* buffer, std::size_t size) {
    DWORD count = 0;
    if (PeekNamedPipe(handle, buffer, size_of_one_call(size), &count, nullptr, nullptr) == FALSE) {
        return failed();
    }
    return static_cast<long>(count);
}

// Moves relative to the current position: -5 steps back five bytes, 0 only reports where the
// pointer is.
std::int64_t seek_file(Handle handle, std::int64_t distance) {
    LARGE_INTEGER moved{};
    moved.QuadPart = distance;
    LARGE_INTEGER position{};
    if (SetFilePointerEx(handle, moved, &position, FILE_CURRENT) == FALSE) {
        return failed();
    }
    return position.QuadPart;
}

HandleType type_of(Handle handle) {
    switch (GetFileType(handle)) {
        case FILE_TYPE_DISK:
            return HandleType::disk;
        case FILE_TYPE_PIPE:
            return HandleType::pipe;
        case FILE_TYPE_CHAR:
            return HandleType::character;
        default:
            return HandleType::unknown;
    }
}

int close_handle(Handle handle) {
    return CloseHandle(handle) == FALSE ? static_cast<int>(failed()) : 0;
}

}  // namespace

const WindowsCalls& windows_calls() noexcept {
    // Filled by position, so the order must match the struct's fields; read_file and peek_pipe
    // share a signature, and swapping them would still compile.
    static constexpr WindowsCalls calls{read_file, write_file, peek_pipe,
                                        seek_file, type_of,    close_handle};
    return calls;
}

int error_number_of(unsigned long windows_error) noexcept {
    switch (windows_error) {
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_ACCESS_DENIED:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return EPIPE;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_INVALID_PARAMETER:
        case ERROR_NEGATIVE_SEEK:
            return EINVAL;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
            return ENOSYS;
        default:
            return EIO;
    }
}

}  // namespace console
