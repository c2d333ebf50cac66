#include "windows/pipe_handle_input.hpp"

#include <cerrno>

namespace console {

// A read of nothing waits until the pipe holds something, and takes none.
std::span<const unsigned char> PipeHandleInput::peek() noexcept {
    for (;;) {
        const Outcome<long> count = calls().peek(handle(), landing().data(), look_capacity);
        if (count.value > 0) {
            return up_to_ctrl_z(static_cast<std::size_t>(count.value));
        }
        if (count.failed()) {
            if (count.error != EPIPE) {  // else the writer has gone, and nothing is left
                note_failure(count.error);
            }
            return {};
        }
        // A non-blocking pipe, empty for now, is waited on by pauses, since
        // a change to its mode would be every reader's, and stay so where
        // the program is killed.
        const Outcome<long> waited = calls().read(handle(), landing().data(), 0);
        if (waited.failed() && !may_retry(waited.error)) {
            return {};
        }
    }
}

}  // namespace console
