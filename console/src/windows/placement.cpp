#include "windows/placement.hpp"

#include <winsock2.h>
// After Winsock's own header, which must come first.
#include <windows.h>

#include <cerrno>

namespace console {
namespace {

[[nodiscard]] HandlePlacement unknown(int error_number) noexcept {
    return {HandleKind::byte_by_byte, error_number != 0 ? error_number : EIO};
}

// A handle that GetFileType calls a pipe's, and that is no pipe, may be a
// socket; if not, it is of unknown kind, for the reason that no pipe gave.
[[nodiscard]] HandlePlacement socket_placement(Handle handle, const WindowsCalls& calls,
                                               int why_no_pipe) noexcept {
    int type = 0;
    if (calls.socket_type(handle, &type) != 0) {
        const int why_no_type = errno;
        return calls.socket_name(handle) == 0
                   ? HandlePlacement{HandleKind::socket_of_unknown_type, why_no_type}
                   : unknown(why_no_pipe);
    }
    if (type == SOCK_STREAM) {
        return {HandleKind::stream_socket};
    }
    return type == SOCK_DGRAM ? HandlePlacement{HandleKind::datagram_socket} : unknown(EPROTOTYPE);
}

// GetFileType says "pipe" of a pipe, a mailslot and a socket alike; a pipe,
// the most common, is asked for first. A look at none of what a pipe holds
// takes nothing and never waits: it fails where the pipe cannot be looked
// at, as a pipe from outside Wine.
[[nodiscard]] HandlePlacement pipe_placement(Handle handle, const WindowsCalls& calls) noexcept {
    if (calls.pipe_info(handle) == 0) {
        if (calls.peek(handle, nullptr, 0) < 0 && (errno == ENOSYS || errno == EINVAL)) {
            return unknown(errno);
        }
        return {HandleKind::pipe};
    }
    const int why_no_pipe = errno;
    unsigned long next_size = 0;
    if (calls.mailslot_info(handle, &next_size) == 0) {
        return {HandleKind::mailslot};
    }
    return socket_placement(handle, calls, why_no_pipe);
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
