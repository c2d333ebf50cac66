#pragma once

// What a system call hands back, on either system.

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

// What comes of a call that failed: made again, or ended by its error.
struct AfterFailure {
    bool retry;
    int error;  // why the call ended, where it is not made again
};

}  // namespace console
