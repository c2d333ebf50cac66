#pragma once

// The pipe of an input's own through which tee(2) looks at a pipe.

#include <array>
#include <cstddef>

#include "console/first_failure.hpp"
#include "posix/system_calls.hpp"

namespace console {

// Its ends are closed on exec and stand above the standard descriptors,
// which may be closed: a pipe of its own in place of a closed standard
// output would swallow the Report. It is made, and tee tried through it, as
// a pipe is placed; the input made from the placement holds it, and it
// closes its ends as it ends.
class LookingPipe {
  public:
    LookingPipe() = default;
    LookingPipe(const LookingPipe&) = delete;
    LookingPipe& operator=(const LookingPipe&) = delete;
    LookingPipe(LookingPipe&& other) noexcept;
    LookingPipe& operator=(LookingPipe&&) = delete;
    ~LookingPipe() { close(); }

    // A pipe through which tee looks at the pipe of the descriptor; where it
    // cannot be made, or tee cannot look at that pipe (no descriptor or pipe
    // memory to spare, no tee(2) for this pipe or at all), none, with why
    // noted in why_not.
    [[nodiscard]] static LookingPipe for_pipe(int descriptor, const SystemCalls& table,
                                              FirstFailure& why_not) noexcept;

    [[nodiscard]] int reading_end() const noexcept { return ends_[0]; }
    [[nodiscard]] int writing_end() const noexcept { return ends_[1]; }

    // Reads size bytes that tee showed out of the pipe, into into: the
    // size, or a failure where they could not all be read, with EIO where
    // the pipe's end came first.
    [[nodiscard]] Outcome<ssize_t> copy_out(unsigned char* into, std::size_t size) const noexcept;

  private:
    explicit LookingPipe(const SystemCalls& table) noexcept : calls_{table} {}

    void open(FirstFailure& why_not) noexcept;
    void try_tee(int descriptor, FirstFailure& why_not) noexcept;
    void close() noexcept;

    std::array<int, 2> ends_{-1, -1};
    Calls calls_{system_calls()};
};

}  // namespace console
