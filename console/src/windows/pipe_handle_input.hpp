#pragma once

// A pipe, looked at with PeekNamedPipe.

#include <cstddef>
#include <span>

#include "windows/compared_before_taken.hpp"

namespace console {

// Looked at without taking; only what the reads used is taken, once the
// pipe is seen to hold it still.
class PipeHandleInput final : public ComparedBeforeTaken {
  public:
    PipeHandleInput(Handle handle, std::span<unsigned char> storage,
                    const WindowsCalls& table) noexcept
        : ComparedBeforeTaken{handle, storage, table} {}

  private:
    [[nodiscard]] std::span<const unsigned char> peek() noexcept override;
    [[nodiscard]] Outcome<long> peek_at(unsigned char* into, std::size_t size) noexcept override {
        return calls().peek(handle(), into, size);
    }
    [[nodiscard]] Outcome<long> take(unsigned char* into, std::size_t size) noexcept override {
        return calls().read(handle(), into, size);
    }
};

}  // namespace console
