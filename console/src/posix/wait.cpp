#include "posix/wait.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace console {
namespace {

constexpr int no_limit = -1;
constexpr int unknown_limit = -2;

// A socket's time limit for the direction of the events, in milliseconds,
// rounded up so that a limit of less than one is still a wait; no_limit
// where none is set, and for a descriptor that is no socket; unknown_limit
// where the answer is not a timeval, as an emulator's answer to a form of
// the option that it does not know may be.
[[nodiscard]] int time_limit(const Calls& calls, int descriptor, short events) noexcept {
    timeval limit{};
    socklen_t size = sizeof limit;
    const int option = (events & POLLOUT) != 0 ? SO_SNDTIMEO : SO_RCVTIMEO;
    if (calls.getsockopt(descriptor, SOL_SOCKET, option, &limit, &size).failed()) {
        return no_limit;
    }
    if (size != sizeof limit) {
        return unknown_limit;
    }
    if (limit.tv_sec <= 0 && limit.tv_usec <= 0) {
        return no_limit;
    }
    const long long milliseconds = static_cast<long long>(limit.tv_sec) * 1000 +
                                   (static_cast<long long>(limit.tv_usec) + 999) / 1000;
    return static_cast<int>(std::min<long long>(milliseconds, INT_MAX));
}

// 0 once ready, EAGAIN where the time ran out, or poll's errno.
[[nodiscard]] int poll_once(const Calls& calls, int descriptor, short events,
                            int timeout) noexcept {
    pollfd waiting{descriptor, events, 0};
    for (;;) {
        const Outcome<int> ready = calls.poll(&waiting, 1, timeout);
        if (ready.value > 0) {
            return 0;
        }
        if (ready.value == 0) {
            return EAGAIN;
        }
        if (ready.error != EINTR) {
            return ready.error;
        }
    }
}

[[nodiscard]] bool low_mark_above_one(const Calls& calls, int descriptor) noexcept {
    int low_mark = 1;
    socklen_t size = sizeof low_mark;
    return !calls.getsockopt(descriptor, SOL_SOCKET, SO_RCVLOWAT, &low_mark, &size).failed() &&
           low_mark > 1;
}

// Polls of a slice each, which a byte short of the low mark does not end,
// with held asked after each, as far as the timeout goes.
[[nodiscard]] int poll_in_slices(const Calls& calls, int descriptor, int timeout,
                                 BytesHeld& held) noexcept {
    constexpr int slice = 10;  // milliseconds
    for (int waited = 0; timeout == no_limit || waited < timeout; waited += slice) {
        const int this_slice = timeout == no_limit ? slice : std::min(slice, timeout - waited);
        const int why = poll_once(calls, descriptor, POLLIN, this_slice);
        if (why == 0 || held.holds_bytes()) {
            return 0;
        }
        if (why != EAGAIN) {
            return why;
        }
    }
    return EAGAIN;
}

// What the socket holds as FIONREAD says, for a wait of the descriptor's
// own.
class HeldAsCounted final : public BytesHeld {
  public:
    HeldAsCounted(const Calls& calls, int descriptor) noexcept
        : calls_{calls}, descriptor_{descriptor} {}

    [[nodiscard]] bool holds_bytes() noexcept override {
        int held = 0;
        return !calls_.bytes_held(descriptor_, &held).failed() && held > 0;
    }

  private:
    Calls calls_;
    int descriptor_;
};

// Waits until the descriptor is ready for the events, for at most timeout
// milliseconds, past a low mark where it is waited on to receive.
[[nodiscard]] int wait_until_ready(const Calls& calls, int descriptor, short events, int timeout,
                                   BytesHeld& held) noexcept {
    if ((events & POLLIN) != 0 && low_mark_above_one(calls, descriptor)) {
        return poll_in_slices(calls, descriptor, timeout, held);
    }
    return poll_once(calls, descriptor, events, timeout);
}

}  // namespace

AfterFailure wait_to_retry(const Calls& calls, int descriptor, short events, int error) noexcept {
    if (error == EINTR) {
        return {true, 0};
    }
    if (error != EAGAIN && error != EWOULDBLOCK) {
        return {false, error};
    }
    // The socket's own limit ran out; where its limit is unknown, it may
    // have, and a wait could then last for ever.
    if (time_limit(calls, descriptor, events) != no_limit) {
        return {false, error};
    }
    HeldAsCounted held{calls, descriptor};
    const int why_not_ready = wait_until_ready(calls, descriptor, events, no_limit, held);
    return {why_not_ready == 0, why_not_ready};
}

int wait_for_bytes(const Calls& calls, int descriptor, BytesHeld& held) noexcept {
    const int limit = time_limit(calls, descriptor, POLLIN);
    return wait_until_ready(calls, descriptor, POLLIN, limit == unknown_limit ? no_limit : limit,
                            held);
}

}  // namespace console
