#include "posix/looking_pipe.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>

namespace console {
namespace {

// The descriptor, or a copy of it above the standard descriptors in its
// place; -1 where it cannot be moved, which is noted.
[[nodiscard]] int above_standard_descriptors(const Calls& calls, int descriptor,
                                             FirstFailure& why_not) noexcept {
    if (descriptor > STDERR_FILENO) {
        return descriptor;
    }
    const Outcome<int> moved = calls.duplicate_from(descriptor, STDERR_FILENO + 1);
    static_cast<void>(calls.close(descriptor));
    if (moved.failed()) {
        why_not.note(moved.error);
    }
    return moved.value;
}

}  // namespace

LookingPipe::LookingPipe(LookingPipe&& other) noexcept
    : ends_{std::exchange(other.ends_, {-1, -1})}, calls_{other.calls_} {}

LookingPipe LookingPipe::for_pipe(int descriptor, const SystemCalls& table,
                                  FirstFailure& why_not) noexcept {
    LookingPipe looking{table};
    looking.open(why_not);
    if (why_not.error_number() == 0) {
        looking.try_tee(descriptor, why_not);
    }
    if (why_not.error_number() != 0) {
        looking.close();
    }
    return looking;
}

void LookingPipe::open(FirstFailure& why_not) noexcept {
    std::array<int, 2> made{-1, -1};
    if (const Outcome<int> opened = calls_.pipe(made.data()); opened.failed()) {
        why_not.note(opened.error);
        return;
    }
    for (std::size_t end = 0; end < made.size(); ++end) {
        ends_[end] = above_standard_descriptors(calls_, made[end], why_not);
    }
}

// A tee of one byte that does not wait: EINVAL or ENOSYS where this pipe
// cannot be looked at, or none can; any other failure is the first look's
// to meet. A byte that it shows is read back out of the looking pipe,
// which then stands empty for the first look.
void LookingPipe::try_tee(int descriptor, FirstFailure& why_not) noexcept {
    Outcome<ssize_t> shown{};
    do {
        shown = calls_.tee_at_once(descriptor, writing_end(), 1);
    } while (shown.failed() && shown.error == EINTR);
    if (shown.failed()) {
        if (shown.error == EINVAL || shown.error == ENOSYS) {
            why_not.note(shown.error);
        }
        return;
    }
    unsigned char byte = 0;
    if (shown.value > 0) {
        if (const Outcome<ssize_t> copied = copy_out(&byte, 1); copied.failed()) {
            why_not.note(copied.error);
        }
    }
}

Outcome<ssize_t> LookingPipe::copy_out(unsigned char* into, std::size_t size) const noexcept {
    std::size_t copied = 0;
    while (copied < size) {
        const Outcome<ssize_t> count = calls_.read(reading_end(), into + copied, size - copied);
        if (count.value > 0) {
            copied += static_cast<std::size_t>(count.value);
        } else if (count.value == 0) {
            return {-1, EIO};  // the pipe's own end, and the bytes shown lost
        } else if (count.error != EINTR) {
            return count;
        }
    }
    return {static_cast<ssize_t>(size), 0};
}

void LookingPipe::close() noexcept {
    for (int& end : ends_) {
        if (end >= 0) {
            static_cast<void>(calls_.close(end));
        }
        end = -1;
    }
}

}  // namespace console
