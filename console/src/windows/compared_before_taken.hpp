#pragma once

// The look and take that pipes and stream sockets share on Windows.

#include <cstddef>
#include <span>

#include "console/outcome.hpp"
#include "windows/handle_input.hpp"

namespace console {

// A stream that is looked at without taking, and from which only what the
// reads used is taken, once the stream is seen to hold it still. Where it
// no longer does, another reader took some: that is told, and nothing is
// taken, since a read would take other bytes than those counted, or wait
// for bytes that the reads do not need. POSIX's pipes and sockets
// (posix/taken_as_used.cpp) take first and compare what they took, with a
// take that never waits; ReadFile and recv have no such take, so here the
// comparison comes first. The two stay two for that.
//
// Each kind built on it gives the calls below, which only this base makes.
class ComparedBeforeTaken : public HandleInput {
  protected:
    // The storage holds the landing for the looks, then room for what the
    // stream holds before a take.
    ComparedBeforeTaken(Handle handle, std::span<unsigned char> storage,
                        const WindowsCalls& table) noexcept
        : HandleInput{handle, storage, table},
          peeked_{storage.subspan(look_capacity, look_capacity)} {}
    ~ComparedBeforeTaken() = default;

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept final;
    void leave(std::size_t used, std::size_t unused) noexcept final;

    // Looks past what was taken, without taking, up to a Ctrl-Z; nothing at
    // the end or where the peek failed, which is noted.
    [[nodiscard]] virtual std::span<const unsigned char> peek() noexcept = 0;
    // Copies what the stream holds, up to size, without taking it.
    [[nodiscard]] virtual Outcome<long> peek_at(unsigned char* into, std::size_t size) noexcept = 0;
    // Takes up to size bytes.
    [[nodiscard]] virtual Outcome<long> take(unsigned char* into, std::size_t size) noexcept = 0;

    [[nodiscard]] bool take_shown(std::size_t count) noexcept;

    std::span<unsigned char>
        peeked_;  // what the stream holds before a take, against what was shown
};

}  // namespace console
