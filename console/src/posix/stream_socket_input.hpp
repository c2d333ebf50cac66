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
class StreamSocketInput final : public TakenAsUsed {
  public:
    StreamSocketInput(int descriptor, std::span<unsigned char> storage,
                      const SystemCalls& table) noexcept
        : TakenAsUsed{descriptor, storage, table}, peek_offset_{descriptor, table} {}

  private:
    [[nodiscard]] std::span<const unsigned char> peek() noexcept override;
    [[nodiscard]] Outcome<ssize_t> take_some(unsigned char* into,
                                             std::size_t size) noexcept override;
    // The peek offset stays aside from a look until its takes are done.
    void after_takes() noexcept override {
        static_cast<void>(went_through(peek_offset_.restore()));
    }

    [[nodiscard]] std::size_t peek_size() noexcept;

    PeekOffset peek_offset_;
};

}  // namespace console
