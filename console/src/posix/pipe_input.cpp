#include "posix/pipe_input.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace console {
namespace {

// Moves a descriptor of the input's own above the standard ones, which may
// be closed: a pipe of its own in place of a closed standard output would
// swallow the Report.
[[nodiscard]] int above_standard_descriptors(const SystemCalls& calls, int descriptor) noexcept {
    if (descriptor > STDERR_FILENO) {
        return descriptor;
    }
    const int moved = calls.duplicate_from(descriptor, STDERR_FILENO + 1);
    const int error_number = errno;
    static_cast<void>(calls.close(descriptor));
    errno = error_number;
    return moved;
}

void close_pipe(const SystemCalls& calls, std::array<int, 2>& ends) noexcept {
    for (int& end : ends) {
        if (end >= 0) {
            static_cast<void>(calls.close(end));
        }
        end = -1;
    }
}

// A pipe of the input's own, its ends closed on exec and above the
// standard descriptors; 0, or the errno of why it could not be made whole.
[[nodiscard]] int open_pipe(const SystemCalls& calls, std::array<int, 2>& ends) noexcept {
    std::array<int, 2> made{-1, -1};
    if (calls.pipe(made.data()) != 0) {
        return errno != 0 ? errno : EMFILE;
    }
    int why = 0;
    for (std::size_t end = 0; end < made.size(); ++end) {
        ends[end] = above_standard_descriptors(calls, made[end]);
        if (ends[end] < 0 && why == 0) {
            why = errno;
        }
    }
    if (why != 0) {
        close_pipe(calls, ends);
    }
    return why;
}

}  // namespace

PipeInput::PipeInput(int descriptor, std::span<unsigned char> storage,
                     const SystemCalls& calls) noexcept
    : TakenAsUsed{descriptor, storage, calls} {
    cannot_look_because_ = open_pipe(calls, own_pipe_);
    if (cannot_look_because_ == 0) {
        cannot_look_because_ = tee_refused();
    }
    if (cannot_look_because_ != 0) {
        close_pipe(calls, own_pipe_);
    }
}

PipeInput::~PipeInput() {
    close_pipe(calls(), own_pipe_);
}

// A tee of one byte that does not wait: EINVAL or ENOSYS where this pipe
// cannot be looked at, or none can. A byte that it shows is read back out
// of the input's own pipe, which then stands empty for the first look.
int PipeInput::tee_refused() noexcept {
    unsigned char byte = 0;
    ssize_t count = 0;
    do {
        count = calls().tee_at_once(descriptor(), own_pipe_[1], 1);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        return errno == EINVAL || errno == ENOSYS ? errno : 0;
    }
    return count > 0 && !copy_from_own_pipe(&byte, 1) ? error_number() : 0;
}

std::span<const unsigned char> PipeInput::look_ahead() noexcept {
    for (;;) {
        const ssize_t count = calls().tee(descriptor(), own_pipe_[1], window_size);
        if (count > 0) {
            const auto size = static_cast<std::size_t>(count);
            if (!copy_from_own_pipe(window_storage().data(), size)) {
                return {};
            }
            return window_storage().first(size);
        }
        if (count == 0 || !may_retry(POLLIN)) {
            return {};
        }
    }
}

ssize_t PipeInput::take_some(unsigned char* into, std::size_t size) noexcept {
    const ssize_t count = calls().splice(descriptor(), own_pipe_[1], size);
    if (count < 0 && (errno == EINVAL || errno == ENOSYS)) {
        // Where splice cannot move these bytes, a plain read takes them as
        // well; it only waits where another reader took them first.
        return calls().read(descriptor(), into, size);
    }
    if (count > 0 && !copy_from_own_pipe(into, static_cast<std::size_t>(count))) {
        return 0;  // the failure is noted
    }
    return count;
}

bool PipeInput::copy_from_own_pipe(unsigned char* into, std::size_t size) noexcept {
    std::size_t copied = 0;
    while (copied < size) {
        const ssize_t count = calls().read(own_pipe_[0], into + copied, size - copied);
        if (count > 0) {
            copied += static_cast<std::size_t>(count);
        } else if (count == 0 || errno != EINTR) {
            note_failure(count == 0 ? EIO : errno);
            return false;
        }
    }
    return true;
}

}  // namespace console
