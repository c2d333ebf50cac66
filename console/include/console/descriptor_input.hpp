#pragma once

// POSIX only: reading a file descriptor so that whatever the reader has not
// taken stays in the stream for the next reader.

#include <poll.h>
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <span>

#include "console/input.hpp"

namespace console {

// How a descriptor can be looked at without taking what is looked at.
enum class InputKind {
    pipe,           // a pipe or FIFO: looked at through tee(2), taken as used
    stream_socket,  // looked at with recv(MSG_PEEK), taken as used
    seekable,       // a file: read ahead, then the offset goes back over what was not used
    byte_by_byte,   // a pipe without tee(2): read one byte at a time
    other,          // a terminal, a datagram socket, a device: read as it delivers
};

// What kind of input the descriptor is, by fstat, getsockopt and lseek.
[[nodiscard]] InputKind kind_of(int descriptor) noexcept;

// The system calls that the input makes, which tests replace to inject faults.
struct SystemCalls {
    ssize_t (*read)(int descriptor, void* buffer, std::size_t size);
    // tee(2) and splice(2), pipe to pipe, without flags; where the system
    // has none, calls that fail with ENOSYS.
    ssize_t (*tee)(int from, int to, std::size_t size);
    ssize_t (*splice)(int from, int to, std::size_t size);
    ssize_t (*recv)(int descriptor, void* buffer, std::size_t size, int flags);
    off_t (*lseek)(int descriptor, off_t offset, int whence);
    int (*poll)(pollfd* descriptors, nfds_t count, int timeout);
};

[[nodiscard]] const SystemCalls& system_calls() noexcept;

// Reads a descriptor through a window in storage that the caller lends it
// for as long as the input lives. On a pipe, a FIFO or a
// stream socket, only what the reader takes is taken from the stream; on a
// seekable file, leave_rest moves the offset back to right after it. A
// terminal gives a line per read, which is the reader's. Where the
// descriptor is non-blocking, the input waits for it as a blocking one
// would: EAGAIN and EINTR are never failures.
class DescriptorInput : public Input {
  public:
    DescriptorInput(int descriptor, InputKind kind, std::span<unsigned char> window,
                    const SystemCalls& calls = system_calls()) noexcept
        : descriptor_{descriptor}, kind_{kind}, calls_{calls}, buffer_{window} {}
    ~DescriptorInput();

    // What a pipe holds by default, and so the most that one look at it
    // can see; a window may be smaller.
    static constexpr std::size_t window_size = 65536;

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override;
    void leave(std::size_t used, std::size_t unused) noexcept override;

    [[nodiscard]] std::span<const unsigned char> look_in_pipe() noexcept;
    [[nodiscard]] std::span<const unsigned char> look_in_socket() noexcept;
    [[nodiscard]] std::span<const unsigned char> read_ahead(std::size_t size) noexcept;
    [[nodiscard]] bool take_looked() noexcept;
    [[nodiscard]] ssize_t take_some(std::size_t size) noexcept;
    [[nodiscard]] bool copy_from_own_pipe(std::size_t size) noexcept;
    // After a call that failed with errno: true to try the call again.
    [[nodiscard]] bool may_retry(short events) noexcept;

    int descriptor_;
    InputKind kind_;
    const SystemCalls& calls_;
    std::size_t looked_ = 0;  // bytes looked at, through tee or a peek, and not yet taken
    std::array<int, 2> own_pipe_{-1, -1};  // what tee shows lands here
    std::span<unsigned char> buffer_;
};

}  // namespace console
