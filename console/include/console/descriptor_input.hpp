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

// How a descriptor is read so that what the reader does not use stays for
// the next reader, as far as the descriptor allows.
enum class InputKind {
    pipe,           // a pipe or FIFO: looked at through tee(2), taken as used
    stream_socket,  // looked at with recv(MSG_PEEK), taken as used
    packet_socket,  // datagrams, sequenced packets: each read whole, however large
    file,           // a file: read ahead, then the offset goes back over what was not used
    line_terminal,  // a terminal in canonical mode: a line per read, the reader's whole
    byte_by_byte,   // a terminal out of canonical mode, a pseudo-terminal's master side, a
                    // pipe that cannot be looked at, an input of unknown kind: a byte per read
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

// Reads a descriptor through storage that the caller lends it for as long
// as the input lives: a window of window_size bytes for what it looks at,
// then as much again to check what it takes. On a pipe, a FIFO or a stream
// socket, only what the reader takes is taken from the stream; on a seekable
// file, leave_rest moves the offset back to right after it. A terminal in
// canonical mode gives a line per read, which is the reader's, and a
// datagram or a sequenced packet is the reader's whole, however large. Where
// the descriptor is non-blocking, the input waits for it as a blocking one
// would.
//
// Served a Demand, a pipe or a stream socket gives up what the reader will
// use before the reader sees it, so that what the reader counts are bytes
// that it took itself: where another reader took some of what this one
// looked at, this one reads on from what it did take.
//
// Where the rest cannot be left, the input says so rather than lose it in
// silence: its error is then why. That is where a pipe cannot be looked at
// (no descriptor or pipe memory to spare for a pipe of its own, no tee(2)),
// where the input is of unknown kind, where another reader took bytes that
// this one had already counted, or left it bytes that its reads did not
// use, and where a packet is too large to look through.
class DescriptorInput : public Input {
  public:
    DescriptorInput(int descriptor, Placement placement, std::span<unsigned char> storage,
                    const SystemCalls& calls = system_calls()) noexcept
        : descriptor_{descriptor},
          kind_{placement.kind},
          calls_{calls},
          storage_{storage.first(storage_size)},
          window_{storage_.first(window_size)},
          taken_copy_{storage_.subspan(window_size)},
          cannot_leave_because_{placement.unknown_because},
          may_be_packets_{placement.unknown_because != 0} {}
    ~DescriptorInput();

    // What a file opened with O_DIRECT asks of the storage it reads into,
    // and of where its reads begin.
    static constexpr std::size_t direct_alignment = 4096;
    // How many windows' worth of a packet can be looked past to show the
    // next window of it: 16 MiB, beyond any socket's default buffer.
    static constexpr std::size_t most_packet_windows = 256;

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override;
    [[nodiscard]] std::span<const unsigned char> claim(
        std::span<const unsigned char> looked) noexcept override;
    void leave(std::size_t used, std::size_t unused) noexcept override;

    [[nodiscard]] std::span<const unsigned char> look_in_pipe() noexcept;
    [[nodiscard]] std::span<const unsigned char> look_in_socket() noexcept;
    [[nodiscard]] std::span<const unsigned char> look_at_packet() noexcept;
    [[nodiscard]] std::span<const unsigned char> look_further_in_packet() noexcept;
    [[nodiscard]] bool take_packet() noexcept;
    [[nodiscard]] std::span<const unsigned char> read_one_byte() noexcept;
    [[nodiscard]] std::span<const unsigned char> read_ahead(std::size_t size) noexcept;
    [[nodiscard]] std::span<const unsigned char> read_direct() noexcept;
    [[nodiscard]] std::span<const unsigned char> read_without_looking(int why) noexcept;
    [[nodiscard]] bool take_looked(std::size_t from, std::size_t to) noexcept;
    [[nodiscard]] bool taken_match_looked(std::size_t from, std::size_t taken,
                                          std::size_t count) const noexcept;
    [[nodiscard]] std::size_t take_into_copy(std::size_t count) noexcept;
    [[nodiscard]] ssize_t take_some(unsigned char* into, std::size_t size) noexcept;
    [[nodiscard]] bool copy_from_own_pipe(unsigned char* into, std::size_t size) noexcept;
    [[nodiscard]] bool peek_offset_in_use() noexcept;
    [[nodiscard]] bool wait_for_bytes() noexcept;
    [[nodiscard]] int peek_flags() noexcept;
    [[nodiscard]] bool may_peek_again() noexcept;
    [[nodiscard]] bool hide_peek_offset() noexcept;
    void restore_peek_offset() noexcept;
    // After a call that failed with errno: true to try the call again.
    [[nodiscard]] bool may_retry(short events) noexcept;

    int descriptor_;
    InputKind kind_;
    const SystemCalls& calls_;
    std::span<unsigned char> storage_;
    std::span<unsigned char> window_;
    std::span<unsigned char> taken_copy_;  // what a take took, to hold against what was looked at
    std::size_t shown_count_ = 0;          // bytes shown to the reader since the last look
    std::size_t taken_count_ = 0;          // how many of them the stream has given up
    std::array<int, 2> own_pipe_{-1, -1};  // what tee shows lands here, and what is taken
    int cannot_leave_because_ = 0;  // where bytes read are lost when unused: the errno of why
    bool may_be_packets_ = false;   // of unknown kind, and maybe a socket that cuts packets
    std::size_t packet_size_ = 0;   // a packet larger than the window, looked at and not taken
    std::size_t packet_shown_ = 0;  // how much of it the reader was shown
    int found_peek_offset_ = -1;    // a socket's SO_PEEK_OFF as found
    bool peek_offset_known_ = false;
    bool peek_offset_hidden_ = false;
};

}  // namespace console
