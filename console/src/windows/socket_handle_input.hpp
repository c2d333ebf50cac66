#pragma once

// Sockets, looked at with Winsock's recv(MSG_PEEK).

#include <cstddef>
#include <span>

#include "windows/compared_before_taken.hpp"

namespace console {

// A stream socket: looked at without taking; only what the reads used is
// taken, once the socket is seen to hold it still.
class StreamSocketHandleInput final : public ComparedBeforeTaken {
  public:
    StreamSocketHandleInput(Handle handle, std::span<unsigned char> storage,
                            const WindowsCalls& table) noexcept
        : ComparedBeforeTaken{handle, storage, table} {}

  private:
    [[nodiscard]] std::span<const unsigned char> peek() noexcept override;
    [[nodiscard]] Outcome<long> peek_at(unsigned char* into, std::size_t size) noexcept override {
        return calls().socket_peek(handle(), into, size);
    }
    [[nodiscard]] Outcome<long> take(unsigned char* into, std::size_t size) noexcept override {
        return calls().socket_take(handle(), into, size);
    }
};

// A datagram socket: each datagram read whole, and the reader's, as with
// Linux's packets. One larger than a look is never taken: it stays whole,
// and is told.
class DatagramSocketHandleInput final : public HandleInput {
  public:
    DatagramSocketHandleInput(Handle handle, std::span<unsigned char> storage,
                              const WindowsCalls& table) noexcept
        : HandleInput{handle, storage, table} {}

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override;
    void leave(std::size_t /*used*/, std::size_t /*unused*/) noexcept override { forget_looks(); }
};

// A socket whose type the system will not tell: received a byte at a time,
// each looked at first, so that a datagram that a receive of one byte
// would cut is left whole, and told; the byte that ended the last number
// is lost, and told, with cannot_leave_because, the errno of why the type
// could not be learned.
class UnknownSocketHandleInput final : public HandleInput {
  public:
    UnknownSocketHandleInput(Handle handle, std::span<unsigned char> storage,
                             const WindowsCalls& table, int cannot_leave_because) noexcept
        : HandleInput{handle, storage, table}, cannot_leave_because_{cannot_leave_because} {}

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override;
    void leave(std::size_t used, std::size_t unused) noexcept override;

    int cannot_leave_because_;
};

}  // namespace console
