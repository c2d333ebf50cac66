#pragma once

// The one place where the descriptor input and output wait: what an EAGAIN
// means, a socket's time limit, and a low mark that a poll does not pass.

#include "console/outcome.hpp"
#include "posix/system_calls.hpp"

namespace console {

// After a call on the descriptor that failed with the error: made again, at
// once after EINTR, and after EAGAIN once the descriptor is ready for the
// events, as a blocking call would have waited, whoever made the descriptor
// non-blocking and whenever. Only a socket's own time limit for that
// direction (SO_RCVTIMEO for POLLIN, SO_SNDTIMEO for POLLOUT) makes EAGAIN
// the end of a wait that whoever set it meant to end, and then it ends the
// call, as any other error does, or a wait that failed. A wait to receive
// goes past a low mark as wait_for_bytes does.
[[nodiscard]] AfterFailure wait_to_retry(const Calls& calls, int descriptor, short events,
                                         int error) noexcept;

// What a wait for bytes asks between its slices: whether the socket holds
// bytes, or its end, to receive now.
class BytesHeld {
  public:
    [[nodiscard]] virtual bool holds_bytes() noexcept = 0;

  protected:
    BytesHeld() = default;
    BytesHeld(const BytesHeld&) = default;
    BytesHeld& operator=(const BytesHeld&) = default;
    BytesHeld(BytesHeld&&) = default;
    BytesHeld& operator=(BytesHeld&&) = default;
    ~BytesHeld() = default;
};

// Waits, for a receive that will not wait itself, as a receive that waits
// would have: until the socket holds something, for as long as its receive
// time limit, whose end is EAGAIN. A poll of a TCP socket finds it readable
// only once it holds SO_RCVLOWAT bytes, where a receive would end with
// fewer: past a low mark above one, the poll is made in slices, with held
// asked after each. 0 once there is something to receive, or the errno of
// why not.
[[nodiscard]] int wait_for_bytes(const Calls& calls, int descriptor, BytesHeld& held) noexcept;

}  // namespace console
