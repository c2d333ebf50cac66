#include "posix/pipe_input.hpp"

#include <poll.h>

#include <cerrno>

namespace console {

std::span<const unsigned char> PipeInput::peek() noexcept {
    for (;;) {
        const Outcome<ssize_t> count =
            calls().tee(descriptor(), looking_pipe_.writing_end(), look_capacity);
        if (count.value > 0) {
            const auto size = static_cast<std::size_t>(count.value);
            if (!copy_from_looking_pipe(landing().data(), size)) {
                return {};
            }
            return landing().first(size);
        }
        if (count.value == 0 || !may_retry(count.error, POLLIN)) {
            return {};
        }
    }
}

Outcome<ssize_t> PipeInput::take_some(unsigned char* into, std::size_t size) noexcept {
    const Outcome<ssize_t> count = calls().splice(descriptor(), looking_pipe_.writing_end(), size);
    if (count.failed() && (count.error == EINVAL || count.error == ENOSYS)) {
        // Where splice cannot move these bytes, a plain read takes them as
        // well; it only waits where another reader took them first.
        return calls().read(descriptor(), into, size);
    }
    if (count.value > 0 && !copy_from_looking_pipe(into, static_cast<std::size_t>(count.value))) {
        return {0, 0};  // the failure is noted
    }
    return count;
}

bool PipeInput::copy_from_looking_pipe(unsigned char* into, std::size_t size) noexcept {
    const Outcome<ssize_t> copied = looking_pipe_.copy_out(into, size);
    if (copied.failed()) {
        note_failure(copied.error);
    }
    return !copied.failed();
}

}  // namespace console
