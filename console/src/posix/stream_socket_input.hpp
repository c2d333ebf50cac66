#pragma once

// A stream socket, looked at with recv(MSG_PEEK).

#include <sys/types.h>

#include <cstddef>
#include <span>

#include "posix/peek_offset.hpp"
#include "posix/taken_as_used.hpp"

namespace console {

// Looked at without taking, and taken as used, with the socket's peek
// offset set aside from each look until its takes are done.
class StreamSocketInput final : public TakenAsUsed<StreamSocketInput> {
  public:
    StreamSocketInput(int descriptor, std::span<unsigned char> storage,
                      const SystemCalls& calls) noexcept
        : TakenAsUsed{descriptor, storage, calls}, peek_offset_{descriptor, calls} {}

  private:
    friend class TakenAsUsed<StreamSocketInput>;

    [[nodiscard]] std::span<const unsigned char> look_ahead() noexcept;
    [[nodiscard]] std::size_t look_size() noexcept;
    [[nodiscard]] ssize_t take_some(unsigned char* into, std::size_t size) noexcept;
    // The peek offset stays aside from a look until its takes are done.
    void after_takes() noexcept { restore_peek_offset(); }
    void restore_peek_offset() noexcept { static_cast<void>(went_through(peek_offset_.restore())); }

    PeekOffset peek_offset_;
};

}  // namespace console
