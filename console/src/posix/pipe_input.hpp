#pragma once

// A pipe or a FIFO, looked at through a pipe of the input's own.

#include <sys/types.h>

#include <cstddef>
#include <span>
#include <utility>

#include "posix/looking_pipe.hpp"
#include "posix/taken_as_used.hpp"

namespace console {

// tee(2) links the pipe's buffers into the looking pipe, which its
// placement made and tried, without taking them; the bytes are then copied
// out of that one, and splice(2) takes what the reader used.
class PipeInput final : public TakenAsUsed {
  public:
    PipeInput(int descriptor, LookingPipe looking_pipe, std::span<unsigned char> storage,
              const SystemCalls& table) noexcept
        : TakenAsUsed{descriptor, storage, table}, looking_pipe_{std::move(looking_pipe)} {}

  private:
    [[nodiscard]] std::span<const unsigned char> peek() noexcept override;
    [[nodiscard]] Outcome<ssize_t> take_some(unsigned char* into,
                                             std::size_t size) noexcept override;

    [[nodiscard]] bool copy_from_looking_pipe(unsigned char* into, std::size_t size) noexcept;

    LookingPipe looking_pipe_;  // what tee shows lands here, and what is taken
};

}  // namespace console
