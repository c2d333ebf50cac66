#pragma once

// The look and take that pipes and stream sockets share on Windows.

#include <cstddef>
#include <span>

#include "windows/handle_stream.hpp"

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
// Stream, the kind itself, gives three calls: look_ahead() looks past what
// was taken, up to a Ctrl-Z; peek_at(into, size) copies what the stream
// holds without taking it; take(into, size) takes.
template <typename Stream>
class ComparedBeforeTaken : public HandleStream {
  protected:
    // The storage holds a window for the looks, then one for what the
    // stream holds before a take.
    ComparedBeforeTaken(Handle handle, std::span<unsigned char> storage,
                        const WindowsCalls& calls) noexcept
        : HandleStream{handle, storage, calls},
          peeked_{storage.subspan(look_capacity, look_capacity)} {}
    ~ComparedBeforeTaken() = default;

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept final;
    void leave(std::size_t used, std::size_t unused) noexcept final;

    [[nodiscard]] bool take_shown(std::size_t count) noexcept;

    [[nodiscard]] Stream& stream() noexcept { return static_cast<Stream&>(*this); }

    std::span<unsigned char>
        peeked_;  // what the stream holds before a take, against what was shown
};

}  // namespace console
