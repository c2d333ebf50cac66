#pragma once

// POSIX only: reading a file descriptor so that whatever the reader has not
// taken stays in the stream for the next reader.

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <span>

#include "console/input.hpp"
#include "console/system_calls.hpp"

namespace console {

// How a descriptor can be looked at without taking what is looked at.
enum class InputKind {
    pipe,           // a pipe or FIFO: looked at through tee(2), taken as used
    stream_socket,  // looked at with recv(MSG_PEEK), taken as used
    seekable,       // a file: read ahead, then the offset goes back over what was not used
    byte_by_byte,   // a pipe that cannot be looked at: read one byte at a time
    other,          // a terminal, a datagram socket, a device: read as it delivers
};

// What kind of input the descriptor is, by fstat, getsockopt and lseek.
[[nodiscard]] InputKind kind_of(int descriptor, const SystemCalls& calls = system_calls()) noexcept;

// Reads a descriptor through storage that the caller lends it for as long
// as the input lives: a window of window_size bytes for what it looks at,
// then as much again to check what it takes. On a pipe, a FIFO or a stream
// socket, only what the reader takes is taken from the stream; on a seekable
// file, leave_rest moves the offset back to right after it. A terminal gives
// a line per read, which is the reader's. Where the descriptor is
// non-blocking, the input waits for it as a blocking one would.
//
// Served a Demand, a pipe or a stream socket gives up what the reader will
// use before the reader sees it, so that what the reader counts are bytes
// that it took itself: where another reader took some of what this one
// looked at, this one reads on from what it did take.
//
// Where the rest cannot be left, the input says so rather than lose it in
// silence: its error is then why. That is where a pipe cannot be looked at
// (no descriptor or pipe memory to spare for a pipe of its own, no tee(2)),
// and where another reader took bytes that this one had already counted,
// or left it bytes that its reads did not use.
class DescriptorInput : public Input {
  public:
    DescriptorInput(int descriptor, InputKind kind, std::span<unsigned char> storage,
                    const SystemCalls& calls = system_calls()) noexcept
        : descriptor_{descriptor},
          kind_{kind},
          calls_{calls},
          storage_{storage.first(storage_size)},
          window_{storage_.first(window_size)},
          check_{storage_.subspan(window_size)} {}
    ~DescriptorInput();

    // What a pipe holds by default, and so the most that one look at it
    // can see.
    static constexpr std::size_t window_size = 65536;
    static constexpr std::size_t storage_size = 2 * window_size;
    // What a file opened with O_DIRECT asks of the storage it reads into,
    // and of where its reads begin.
    static constexpr std::size_t direct_alignment = 4096;

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override;
    [[nodiscard]] std::span<const unsigned char> claim(
        std::span<const unsigned char> looked) noexcept override;
    void leave(std::size_t used, std::size_t unused) noexcept override;

    [[nodiscard]] std::span<const unsigned char> look_in_pipe() noexcept;
    [[nodiscard]] std::span<const unsigned char> look_in_socket() noexcept;
    [[nodiscard]] std::span<const unsigned char> read_ahead(std::size_t size) noexcept;
    [[nodiscard]] std::span<const unsigned char> read_direct() noexcept;
    [[nodiscard]] std::span<const unsigned char> read_without_looking(int why) noexcept;
    [[nodiscard]] bool take_looked(std::size_t from, std::size_t to) noexcept;
    [[nodiscard]] bool took_looked(std::size_t from, std::size_t taken,
                                   std::size_t count) const noexcept;
    [[nodiscard]] std::size_t take_into_check(std::size_t count) noexcept;
    [[nodiscard]] ssize_t take_some(unsigned char* into, std::size_t size) noexcept;
    [[nodiscard]] bool copy_from_own_pipe(unsigned char* into, std::size_t size) noexcept;
    void hide_peek_offset() noexcept;
    void restore_peek_offset() noexcept;
    // After a call that failed with errno: true to try the call again.
    [[nodiscard]] bool may_retry(short events) noexcept;

    int descriptor_;
    InputKind kind_;
    const SystemCalls& calls_;
    std::span<unsigned char> storage_;
    std::span<unsigned char> window_;
    std::span<unsigned char> check_;       // what a take took, to hold against what was looked at
    std::size_t shown_count_ = 0;          // bytes shown to the reader since the last look
    std::size_t taken_count_ = 0;          // how many of them the stream has given up
    std::array<int, 2> own_pipe_{-1, -1};  // what tee shows lands here, and what is taken
    int cannot_leave_ = 0;        // where bytes read are lost when unused: the errno of why
    int found_peek_offset_ = -1;  // a socket's SO_PEEK_OFF as found
    bool peek_offset_known_ = false;
    bool peek_offset_hidden_ = false;
};

}  // namespace console
