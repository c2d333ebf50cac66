#include "windows/windows_calls.hpp"

#include "windows/winsock_calls.hpp"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace console {
namespace {

// A Windows call that failed, as a POSIX call fails.
long failed() noexcept {
    errno = error_number_of(GetLastError());
    return -1;
}

[[nodiscard]] DWORD size_of_one_call(std::size_t size) noexcept {
    return static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max() / 2));
}

// ReadFile's own errors: ERROR_MORE_DATA is the first part of a message
// longer than the read, data; the others as error_number_of_read says.
long read_file(Handle handle, void* buffer, std::size_t size) {
    DWORD count = 0;
    if (ReadFile(handle, buffer, size_of_one_call(size), &count, nullptr) != FALSE) {
        return static_cast<long>(count);
    }
    const DWORD error = GetLastError();
    if (error == ERROR_MORE_DATA) {
        return static_cast<long>(count);
    }
    errno = error_number_of_read(error);
    return -1;
}

// WriteFile's: ERROR_NO_DATA is a pipe whose reader has gone, as
// ERROR_BROKEN_PIPE is; a full non-blocking pipe takes nothing and says
// no more, which is told as EAGAIN, as POSIX tells it.
long write_file(Handle handle, const void* buffer, std::size_t size) {
    DWORD count = 0;
    if (WriteFile(handle, buffer, size_of_one_call(size), &count, nullptr) == FALSE) {
        return failed();
    }
    if (count == 0 && size != 0) {
        errno = EAGAIN;
        return -1;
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

int console_mode(Handle handle, unsigned long* mode) {
    DWORD found = 0;
    if (GetConsoleMode(handle, &found) == FALSE) {
        return static_cast<int>(failed());
    }
    *mode = found;
    return 0;
}

int pipe_info(Handle handle) {
    return GetNamedPipeInfo(handle, nullptr, nullptr, nullptr, nullptr) == FALSE
               ? static_cast<int>(failed())
               : 0;
}

int mailslot_info(Handle handle, unsigned long* next_size) {
    DWORD next = 0;
    if (GetMailslotInfo(handle, nullptr, &next, nullptr, nullptr) == FALSE) {
        return static_cast<int>(failed());
    }
    *next_size = next == MAILSLOT_NO_MESSAGE ? 0 : next;
    return 0;
}

int close_handle(Handle handle) {
    return CloseHandle(handle) == FALSE ? static_cast<int>(failed()) : 0;
}

// Long enough that a wait costs next to nothing, short enough that no one
// waits for it.
void pause_a_moment() {
    Sleep(10);
}

}  // namespace

const WindowsCalls& windows_calls() noexcept {
    static constexpr WindowsCalls calls{
        .read = read_file,
        .write = write_file,
        .peek = peek_pipe,
        .seek = seek_file,
        .type = type_of,
        .console_mode = console_mode,
        .pipe_info = pipe_info,
        .mailslot_info = mailslot_info,
        .socket_type = winsock_socket_type,
        .socket_name = winsock_socket_name,
        .socket_peek = winsock_peek,
        .socket_take = winsock_take,
        .close = close_handle,
        .pause = pause_a_moment,
    };
    return calls;
}

AfterFailure wait_to_retry(const Calls& calls, int error) noexcept {
    if (error == EINTR) {
        return {true, 0};
    }
    if (error != EAGAIN) {
        return {false, error};
    }
    calls.pause();
    return {true, 0};
}

// ERROR_NO_DATA, on a non-blocking pipe, nothing yet; ERROR_INSUFFICIENT_BUFFER,
// a mailslot's message larger than the read, which stays; ERROR_BROKEN_PIPE,
// the writer's end.
int error_number_of_read(unsigned long windows_error) noexcept {
    switch (windows_error) {
        case ERROR_NO_DATA:
            return EAGAIN;
        case ERROR_INSUFFICIENT_BUFFER:
            return EMSGSIZE;
        default:
            return error_number_of(windows_error);
    }
}

// Where each comes from: ERROR_INVALID_HANDLE, a closed or missing standard
// handle; ERROR_ACCESS_DENIED and ERROR_LOCK_VIOLATION, a handle not opened
// for the call or a locked range; ERROR_BROKEN_PIPE, a pipe's other end
// closed; ERROR_NO_DATA, from a write, a pipe being closed (ReadFile gives
// it its own meaning); the disk and memory errors, what they say;
// ERROR_INVALID_PARAMETER and ERROR_NEGATIVE_SEEK, a seek before the start;
// ERROR_NOT_SUPPORTED and ERROR_INVALID_FUNCTION, a call that the handle
// does not support, such as a look into a pipe from outside Wine.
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
