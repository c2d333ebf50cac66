#pragma once

// What a system call hands back, on either system.

#include <cerrno>

namespace console {

// A call's value, negative where it failed, and then the errno of the
// failure, read as the call returns; 0 where it did not fail. Each
// system's table of calls hands back its calls' outcomes, so that nothing
// after a call reads errno.
template <typename Value>
struct Outcome {
    Value value;
    int error;

    [[nodiscard]] bool failed() const noexcept { return value < 0; }
};

// The outcome of a call that has just returned value: each system's table
// of calls makes its calls through this, the one place where errno is read
// after a call.
template <typename Value>
[[nodiscard]] Outcome<Value> outcome_of(Value value) noexcept {
    return {value, value < 0 ? errno : 0};
}

// What comes of a call that failed: made again, or ended by its error.
struct AfterFailure {
    bool retry;
    int error;  // why the call ended, where it is not made again
};

}  // namespace console
