#pragma once

// A pipe or a FIFO, looked at through a pipe of the input's own.

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <span>

#include "posix/taken_as_used.hpp"

namespace console {

// tee(2) links the pipe's buffers into a pipe of the input's own without
// taking them; the bytes are then copied out of that one, and splice(2)
// takes what the reader used. The pipe of its own is made, and tee tried,
// as the input is made: where either cannot be (no descriptor or pipe
// memory to spare, no tee(2) for this pipe or at all), cannot_look_because
// says why, and the pipe is read as a ByteInput instead.
class PipeInput final : public TakenAsUsed<PipeInput> {
  public:
    PipeInput(int descriptor, std::span<unsigned char> storage, const SystemCalls& calls) noexcept;
    PipeInput(const PipeInput&) = delete;
    PipeInput& operator=(const PipeInput&) = delete;
    PipeInput(PipeInput&&) = delete;
    PipeInput& operator=(PipeInput&&) = delete;
    ~PipeInput();

    // 0, or the errno of why the pipe cannot be looked at.
    [[nodiscard]] int cannot_look_because() const noexcept { return cannot_look_because_; }

  private:
    friend class TakenAsUsed<PipeInput>;

    [[nodiscard]] std::span<const unsigned char> look_ahead() noexcept;
    [[nodiscard]] ssize_t take_some(unsigned char* into, std::size_t size) noexcept;
    void after_takes() noexcept {}

    [[nodiscard]] int tee_refused() noexcept;
    [[nodiscard]] bool copy_from_own_pipe(unsigned char* into, std::size_t size) noexcept;

    std::array<int, 2> own_pipe_{-1, -1};  // what tee shows lands here, and what is taken
    int cannot_look_because_ = 0;
};

}  // namespace console
