#include "windows/placement.hpp"

#include <cerrno>

namespace console {
namespace {

// A look at none of what a pipe holds, which takes nothing and never
// waits: it fails where the pipe cannot be looked at, as a pipe from
// outside Wine.
[[nodiscard]] HandleKind pipe_placement(Handle handle, const WindowsCalls& calls) noexcept {
    if (calls.peek(handle, nullptr, 0) < 0 && (errno == ENOSYS || errno == EINVAL)) {
        return HandleKind::byte_by_byte;
    }
    return HandleKind::pipe;
}

}  // namespace

HandleKind placement_of(Handle handle, const WindowsCalls& calls) noexcept {
    switch (calls.type(handle)) {
        case HandleType::disk:
            return calls.seek(handle, 0) >= 0 ? HandleKind::file : HandleKind::other;
        case HandleType::pipe:
            return pipe_placement(handle, calls);
        case HandleType::character:
        case HandleType::unknown:
            break;
    }
    return HandleKind::other;
}

}  // namespace console
