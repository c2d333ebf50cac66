#pragma once

// An input that cannot be looked at without taking: read a byte at a time.

#include "posix/descriptor_input.hpp"

namespace console {

// A terminal out of canonical mode, a pseudo-terminal's master side, a pipe
// that cannot be looked at, an input of unknown kind. Each read takes one
// byte, so the reads take no more than they use but the byte that ended
// the last number. That byte is gone from the stream: a terminal's key is
// the reader's, but a pipe's byte or that of an input of unknown kind is
// not, and then cannot_leave_because, the errno of why it could not be
// looked at, tells the loss.
//
// An input of unknown kind may be a socket that keeps the bounds of
// packets, whose read of one byte would cut a packet without a word: each
// byte is looked at first, and a packet of more than one byte is left
// whole, told, until a receive finds no socket. And where a byte's loss is
// told, the input may be a pipe in packet mode, whose read of one byte
// throws away the rest of its packet, as the writer alone may have asked:
// what the stream holds before and after each read shows a read that took
// more than it gave, which is told, and its byte not given.
class ByteInput final : public DescriptorInput {
  public:
    ByteInput(int descriptor, std::span<unsigned char> storage, const SystemCalls& table,
              int cannot_leave_because, bool may_be_packets) noexcept
        : DescriptorInput{descriptor, storage, table},
          cannot_leave_because_{cannot_leave_because},
          may_be_packets_{may_be_packets} {}

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override;
    void leave(std::size_t used, std::size_t unused) noexcept override;

    // Reads the next byte, or nothing where the read took more than it
    // gave, which is told.
    [[nodiscard]] std::span<const unsigned char> read_whole_byte() noexcept;

    // Receives the next byte into byte, or nothing where it ends the input
    // or is part of a larger packet, which is left and told; false, with
    // nothing received, where a receive finds no socket.
    [[nodiscard]] bool receive_unless_cut(std::span<const unsigned char>& byte) noexcept;

    int cannot_leave_because_;
    bool may_be_packets_;  // of unknown kind, and maybe a socket that cuts packets
};

}  // namespace console
