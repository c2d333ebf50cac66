#pragma once

// A socket's SO_PEEK_OFF, set aside while the input looks and takes.

#include "posix/system_calls.hpp"

namespace console {

// A peek on a socket whose SO_PEEK_OFF is set begins at that offset and
// moves it; a take moves it back. The option is set aside for each look and
// the takes that follow it, and put back as it was found before the input
// waits again, leaves the rest or ends: never aside while the input waits,
// where the program may be killed. Each call that can fail returns 0 or
// the errno of its failure, for the input to note.
//
// Only ENOPROTOOPT says that a socket has no such option. Where the query
// is refused otherwise, as a sandbox may refuse it, the offset cannot be
// put back as found, nor a peek be known to start at the stream's head:
// the wait and the set-aside fail with the refusal, before anything is
// looked at or taken.
class PeekOffset {
  public:
    PeekOffset(int descriptor, const SystemCalls& calls) noexcept
        : descriptor_{descriptor}, calls_{calls} {}
    PeekOffset(const PeekOffset&) = delete;
    PeekOffset& operator=(const PeekOffset&) = delete;
    PeekOffset(PeekOffset&&) = delete;
    PeekOffset& operator=(PeekOffset&&) = delete;
    ~PeekOffset() { static_cast<void>(restore()); }

    // Whether the socket has one, or its query was refused; asked once.
    [[nodiscard]] bool in_use() noexcept;

    // Where the offset is set aside for a look that does not wait, the
    // wait comes first, as the look would have waited: for as long as the
    // socket's receive timeout, which then ends it with EAGAIN, and never
    // where the socket holds bytes already.
    [[nodiscard]] int wait_for_bytes() noexcept;

    // The flags for a look: one that follows its own wait does not wait
    // again.
    [[nodiscard]] int look_flags() noexcept;

    // After a look that failed with this errno: whether another reader
    // took what the wait found, so that the input waits and looks again.
    [[nodiscard]] bool emptied_by_another_reader(int error_number) noexcept;

    [[nodiscard]] int set_aside() noexcept;
    [[nodiscard]] int restore() noexcept;

  private:
    [[nodiscard]] bool holds_bytes() noexcept;
    [[nodiscard]] bool low_mark_above_one() const noexcept;
    [[nodiscard]] int wait_once(int timeout) noexcept;
    [[nodiscard]] int wait_in_slices(int timeout) noexcept;

    int descriptor_;
    const SystemCalls& calls_;
    int found_ = -1;  // the option as found
    // The errno of a query that failed otherwise than for want of the option.
    int query_refused_because_ = 0;
    bool known_ = false;
    bool aside_ = false;
};

}  // namespace console
