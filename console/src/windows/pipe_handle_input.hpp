#pragma once

// A pipe, looked at with PeekNamedPipe.

#include <cstddef>
#include <span>

#include "windows/handle_stream.hpp"

namespace console {

// Looked at without taking; only what the reads used is taken, once the
// pipe is seen to hold it still.
class PipeHandleInput final : public HandleStream {
  public:
    // The storage holds a window for the looks, then one for what the pipe
    // holds before a take.
    PipeHandleInput(Handle handle, std::span<unsigned char> storage,
                    const WindowsCalls& calls) noexcept
        : HandleStream{handle, storage, calls},
          peeked_{storage.subspan(window_size, window_size)} {}

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override;
    void leave(std::size_t used, std::size_t unused) noexcept override;

    [[nodiscard]] std::span<const unsigned char> look_in_pipe() noexcept;
    [[nodiscard]] bool take_from_pipe(std::size_t count) noexcept;

    std::span<unsigned char> peeked_;  // what the pipe holds before a take, against what was shown
};

}  // namespace console
