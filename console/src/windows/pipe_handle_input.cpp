#include "windows/pipe_handle_input.hpp"

#include <cerrno>

namespace console {

// A read of nothing waits until the pipe holds something, and takes none.
std::span<const unsigned char> PipeHandleInput::look_ahead() noexcept {
    for (;;) {
        const long count = calls().peek(handle(), landing().data(), look_capacity);
        if (count > 0) {
            return up_to_ctrl_z(static_cast<std::size_t>(count));
        }
        if (count < 0) {
            if (errno != EPIPE) {  // else the writer has gone, and nothing is left
                note_failure(errno);
            }
            return {};
        }
        // A non-blocking pipe, empty for now, is waited on by pauses, since
        // a change to its mode would be every reader's, and stay so where
        // the program is killed.
        if (calls().read(handle(), landing().data(), 0) < 0) {
            const int why = wait_to_retry(calls());
            if (why == 0) {
                continue;
            }
            if (why != EPIPE) {
                note_failure(why);
            }
            return {};
        }
    }
}

}  // namespace console
