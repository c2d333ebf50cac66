#include "windows/placement.hpp"

#include <windows.h>

#include <cerrno>

namespace console {
namespace {

[[nodiscard]] HandlePlacement unknown(int error_number) noexcept {
    return {HandleKind::byte_by_byte, error_number != 0 ? error_number : EIO};
}

// GetFileType says "pipe" of a pipe, a mailslot and a socket alike. A look
// at none of what a pipe holds takes nothing and never waits: it fails
// where the pipe cannot be looked at, as a pipe from outside Wine.
[[nodiscard]] HandlePlacement pipe_placement(Handle handle, const WindowsCalls& calls) noexcept {
    unsigned long next_size = 0;
    if (calls.mailslot_info(handle, &next_size) == 0) {
        return {HandleKind::mailslot};
    }
    if (calls.pipe_info(handle) != 0) {
        return unknown(errno);
    }
    if (calls.peek(handle, nullptr, 0) < 0 && (errno == ENOSYS || errno == EINVAL)) {
        return unknown(errno);
    }
    return {HandleKind::pipe};
}

// A console hands over a line per read in line mode, and each key as it
// comes otherwise, which is the reader's; any other character device is of
// unknown kind.
[[nodiscard]] HandlePlacement character_placement(Handle handle,
                                                  const WindowsCalls& calls) noexcept {
    unsigned long mode = 0;
    if (calls.console_mode(handle, &mode) != 0) {
        return unknown(errno);
    }
    return {(mode & ENABLE_LINE_INPUT) != 0 ? HandleKind::line_console : HandleKind::byte_by_byte};
}

}  // namespace

HandlePlacement placement_of(Handle handle, const WindowsCalls& calls) noexcept {
    switch (calls.type(handle)) {
        case HandleType::disk:
            return calls.seek(handle, 0) >= 0 ? HandlePlacement{HandleKind::file} : unknown(errno);
        case HandleType::pipe:
            return pipe_placement(handle, calls);
        case HandleType::character:
            return character_placement(handle, calls);
        case HandleType::unknown:
            break;
    }
    return unknown(0);
}

}  // namespace console
