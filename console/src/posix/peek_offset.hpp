#pragma once

// A socket's receives, with its SO_PEEK_OFF set aside while the input looks
// and takes.

#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>

#include "console/first_failure.hpp"
#include "posix/system_calls.hpp"
#include "posix/wait.hpp"

namespace console {

// A peek on a socket whose SO_PEEK_OFF is set begins at that offset and
// moves it; a take moves it back by what it took, never below 0. The option
// is set aside for each look and the takes that follow it, and put back as
// the takes would have left it, before the input waits again, leaves the
// rest or ends, and as soon as a take fails: never aside while the input
// waits, where the program may be killed. The input receives through
// peek and take alone, which do all of that.
//
// Only ENOPROTOOPT says that a socket has no such option. Where the query
// is refused otherwise, as a sandbox may refuse it, the offset cannot be
// put back, nor a peek be known to start at the stream's head: a peek fails
// with the refusal, before anything is looked at or taken.
class PeekOffset final : private BytesHeld {
  public:
    PeekOffset(int descriptor, const SystemCalls& table) noexcept
        : descriptor_{descriptor}, calls_{table} {}
    PeekOffset(const PeekOffset&) = delete;
    PeekOffset& operator=(const PeekOffset&) = delete;
    PeekOffset(PeekOffset&&) = delete;
    PeekOffset& operator=(PeekOffset&&) = delete;
    ~PeekOffset() { static_cast<void>(restore()); }

    // Looks at the socket's head without taking, with these flags beside
    // MSG_PEEK: the count received, the offset staying aside for the takes
    // that follow where it found any; or a failure, the offset put back.
    // With the offset set, the peek does not wait: it is waited for first,
    // as it would have waited, for as long as the socket's receive time
    // limit, which ends it with EAGAIN; and where another reader took what
    // the wait found, it is waited for again.
    [[nodiscard]] Outcome<ssize_t> peek(void* into, std::size_t size, int flags) noexcept;

    // Looks into the packet at the socket's head without taking and without
    // waiting, through the message's parts, with these flags beside
    // MSG_PEEK: the count received, or a failure; the offset is put back
    // either way.
    [[nodiscard]] Outcome<ssize_t> peek_into_parts(msghdr* message, int flags) noexcept;

    // Takes from the socket's head, without waiting: the count received,
    // or a failure, the offset put back.
    [[nodiscard]] Outcome<ssize_t> take(void* into, std::size_t size, int flags) noexcept;

    // Puts the offset back where the takes since it was found leave it; 0
    // or the errno of the failure.
    [[nodiscard]] int restore() noexcept;

  private:
    [[nodiscard]] int set_aside() noexcept;
    // The receive's outcome, the offset put back; or the failure to put it
    // back, which comes first.
    [[nodiscard]] Outcome<ssize_t> restored_after(Outcome<ssize_t> received) noexcept;
    // Asks the socket's offset, once.
    void learn() noexcept;
    // Whether the socket's offset is set; the errno of a query that was
    // refused otherwise than for want of the option.
    [[nodiscard]] bool is_set() noexcept;
    [[nodiscard]] int query_refused_because() noexcept;
    [[nodiscard]] int wait_for_bytes() noexcept;
    [[nodiscard]] bool holds_bytes() noexcept override;

    int descriptor_;
    Calls calls_;
    int offset_ = -1;  // as found, moved by the takes since
    // A query that failed otherwise than for want of the option.
    FirstFailure query_refused_;
    bool known_ = false;
    bool aside_ = false;
};

}  // namespace console
