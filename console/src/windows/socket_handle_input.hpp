#pragma once

// Sockets, looked at with Winsock's recv(MSG_PEEK).

#include <cstddef>
#include <span>

#include "windows/compared_before_taken.hpp"

namespace console {

// A stream socket: looked at without taking; only what the reads used is
// taken, once the socket is seen to hold it still.
class StreamSocketHandleInput final : public ComparedBeforeTaken<StreamSocketHandleInput> {
  public:
    StreamSocketHandleInput(Handle handle, std::span<unsigned char> storage,
                            const WindowsCalls& calls) noexcept
        : ComparedBeforeTaken{handle, storage, calls} {}

  private:
    friend class ComparedBeforeTaken<StreamSocketHandleInput>;

    [[nodiscard]] std::span<const unsigned char> look_ahead() noexcept;
    [[nodiscard]] long peek_at(unsigned char* into, std::size_t size) noexcept {
        return calls().socket_peek(handle(), into, size);
    }
    [[nodiscard]] long take(unsigned char* into, std::size_t size) noexcept {
        return calls().socket_take(handle(), into, size);
    }
};

// A datagram socket: each datagram read whole, and the reader's, as with
// Linux's packets. One larger than the window is never taken: it stays
// whole, and is told.
class DatagramSocketHandleInput final : public HandleStream {
  public:
    DatagramSocketHandleInput(Handle handle, std::span<unsigned char> storage,
                              const WindowsCalls& calls) noexcept
        : HandleStream{handle, storage, calls} {}

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override;
    void leave(std::size_t /*used*/, std::size_t /*unused*/) noexcept override { forget_looks(); }
};

// A socket whose type the system will not tell: received a byte at a time,
// each looked at first, so that a datagram that a receive of one byte
// would cut is left whole, and told; the byte that ended the last number
// is lost, and told, with cannot_leave_because, the errno of why the type
// could not be learned.
class UnknownSocketHandleInput final : public HandleStream {
  public:
    UnknownSocketHandleInput(Handle handle, std::span<unsigned char> storage,
                             const WindowsCalls& calls, int cannot_leave_because) noexcept
        : HandleStream{handle, storage, calls}, cannot_leave_because_{cannot_leave_because} {}

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override;
    void leave(std::size_t used, std::size_t unused) noexcept override;

    int cannot_leave_because_;
};

}  // namespace console
