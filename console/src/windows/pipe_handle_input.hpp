#pragma once

// A pipe, looked at with PeekNamedPipe.

#include <cstddef>
#include <span>

#include "windows/compared_before_taken.hpp"

namespace console {

// Looked at without taking; only what the reads used is taken, once the
// pipe is seen to hold it still.
class PipeHandleInput final : public ComparedBeforeTaken<PipeHandleInput> {
  public:
    PipeHandleInput(Handle handle, std::span<unsigned char> storage,
                    const WindowsCalls& calls) noexcept
        : ComparedBeforeTaken{handle, storage, calls} {}

  private:
    friend class ComparedBeforeTaken<PipeHandleInput>;

    [[nodiscard]] std::span<const unsigned char> look_ahead() noexcept;
    [[nodiscard]] long peek_at(unsigned char* into, std::size_t size) noexcept {
        return calls().peek(handle(), into, size);
    }
    [[nodiscard]] long take(unsigned char* into, std::size_t size) noexcept {
        return calls().read(handle(), into, size);
    }
};

}  // namespace console
