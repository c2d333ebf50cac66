#pragma once

// Windows only: every system call that the handle input and output make, in
// one table, which the tests replace to inject faults. Each call that fails
// returns -1 with errno set to the C library's errno for the Windows error,
// as a POSIX call would, so that a failure is told in the same words;
// Calls hands each back with its call's Outcome.

#include <cstddef>
#include <cstdint>

#include "console/outcome.hpp"
#include "windows/handle.hpp"

namespace console {

// What GetFileType tells of a handle.
enum class HandleType : unsigned char { disk, pipe, character, unknown };

struct WindowsCalls {
    // ReadFile: the bytes read, 0 at the end of a file. A pipe whose writer
    // has gone fails with EPIPE; a non-blocking (PIPE_NOWAIT) pipe that
    // holds nothing yet fails with EAGAIN. The part of a message that fits
    // the read is data, the rest of the message staying in the pipe; a
    // mailslot's message larger than the read fails with EMSGSIZE, and stays. A
    // read of 0 bytes from a blocking pipe waits until it holds some, or its
    // writer has gone, and takes none.
    long (*read)(Handle handle, void* buffer, std::size_t size);
    // WriteFile: the bytes written. A non-blocking pipe that is full takes
    // none, and fails with EAGAIN; a pipe with no reader fails with EPIPE.
    long (*write)(Handle handle, const void* buffer, std::size_t size);
    // PeekNamedPipe: copies what the pipe holds, taking none; of a message
    // pipe, what is left of the message at its head.
    long (*peek)(Handle handle, void* buffer, std::size_t size);
    // SetFilePointerEx from the current position: the new position.
    std::int64_t (*seek)(Handle handle, std::int64_t distance);
    HandleType (*type)(Handle handle);
    // GetConsoleMode: 0 with the console's input mode, -1 for a handle that
    // is no console.
    int (*console_mode)(Handle handle, unsigned long* mode);
    // GetNamedPipeInfo: 0 for a handle that is an end of a pipe, -1 for any
    // other.
    int (*pipe_info)(Handle handle);
    // GetMailslotInfo: 0 for the reading end of a mailslot, with the size of
    // its next message, 0 where it holds none; -1 for any other handle.
    int (*mailslot_info)(Handle handle, unsigned long* next_size);
    // Winsock's getsockopt(SO_TYPE) and recv, Winsock loaded at the first
    // call, so that a program whose input is no socket never loads it. The
    // socket's type (SOCK_STREAM, SOCK_DGRAM) or -1, for a handle that is no
    // socket or where Winsock cannot be loaded. socket_peek looks without
    // taking, as MSG_PEEK does; a datagram larger than the receive fails
    // with EMSGSIZE, and a peek leaves it whole.
    int (*socket_type)(Handle handle, int* type);
    // Winsock's getsockname: 0 for a socket, even one whose type the system
    // will not tell (Wine's getsockopt fails on a socket that the program
    // inherited), -1 for any other handle.
    int (*socket_name)(Handle handle);
    long (*socket_peek)(Handle handle, void* buffer, std::size_t size);
    long (*socket_take)(Handle handle, void* buffer, std::size_t size);
    int (*close)(Handle handle);
    // Sleeps a moment: a non-blocking pipe has no wait of its own, and is
    // looked at again after each pause, never spun on.
    void (*pause)();
};

[[nodiscard]] const WindowsCalls& windows_calls() noexcept;

// The calls of a table, each handing back its Outcome.
class Calls {
  public:
    explicit Calls(const WindowsCalls& table) noexcept : table_{&table} {}

    [[nodiscard]] Outcome<long> read(Handle handle, void* buffer, std::size_t size) const noexcept {
        return outcome_of(table_->read(handle, buffer, size));
    }
    [[nodiscard]] Outcome<long> write(Handle handle, const void* buffer,
                                      std::size_t size) const noexcept {
        return outcome_of(table_->write(handle, buffer, size));
    }
    [[nodiscard]] Outcome<long> peek(Handle handle, void* buffer, std::size_t size) const noexcept {
        return outcome_of(table_->peek(handle, buffer, size));
    }
    [[nodiscard]] Outcome<std::int64_t> seek(Handle handle, std::int64_t distance) const noexcept {
        return outcome_of(table_->seek(handle, distance));
    }
    [[nodiscard]] HandleType type(Handle handle) const noexcept { return table_->type(handle); }
    [[nodiscard]] Outcome<int> console_mode(Handle handle, unsigned long* mode) const noexcept {
        return outcome_of(table_->console_mode(handle, mode));
    }
    [[nodiscard]] Outcome<int> pipe_info(Handle handle) const noexcept {
        return outcome_of(table_->pipe_info(handle));
    }
    [[nodiscard]] Outcome<int> mailslot_info(Handle handle,
                                             unsigned long* next_size) const noexcept {
        return outcome_of(table_->mailslot_info(handle, next_size));
    }
    [[nodiscard]] Outcome<int> socket_type(Handle handle, int* type) const noexcept {
        return outcome_of(table_->socket_type(handle, type));
    }
    [[nodiscard]] Outcome<int> socket_name(Handle handle) const noexcept {
        return outcome_of(table_->socket_name(handle));
    }
    [[nodiscard]] Outcome<long> socket_peek(Handle handle, void* buffer,
                                            std::size_t size) const noexcept {
        return outcome_of(table_->socket_peek(handle, buffer, size));
    }
    [[nodiscard]] Outcome<long> socket_take(Handle handle, void* buffer,
                                            std::size_t size) const noexcept {
        return outcome_of(table_->socket_take(handle, buffer, size));
    }
    [[nodiscard]] Outcome<int> close(Handle handle) const noexcept {
        return outcome_of(table_->close(handle));
    }
    void pause() const noexcept { table_->pause(); }

  private:
    const WindowsCalls* table_;
};

// After a call that failed with the error: made again, at once where it was
// cut short (EINTR), or having paused where a non-blocking pipe or socket
// was empty or full (EAGAIN), as a blocking call would have waited;
// otherwise ended by the error.
[[nodiscard]] AfterFailure wait_to_retry(const Calls& calls, int error) noexcept;

// The errno that the C library gives for a Windows error that means the same
// whichever call returns it, EIO where it has none of its own. The errors
// whose meaning depends on the call are read where that call is made.
[[nodiscard]] int error_number_of(unsigned long windows_error) noexcept;

// The errno for a Windows error as a failed ReadFile means it.
[[nodiscard]] int error_number_of_read(unsigned long windows_error) noexcept;

}  // namespace console
