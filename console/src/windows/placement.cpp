#include "windows/placement.hpp"

#include <winsock2.h>
// After Winsock's own header, which must come first.
#include <windows.h>

#include <cerrno>
#include <cstdint>

#include "console/first_failure.hpp"

namespace console {
namespace {

[[nodiscard]] HandlePlacement unknown(int error) noexcept {
    FirstFailure why;
    why.note(error);
    return {HandleKind::byte_by_byte, why.error_number()};
}

// A handle that GetFileType calls a pipe's, and that is no pipe, may be a
// socket; if not, it is of unknown kind, for the reason that no pipe gave.
[[nodiscard]] HandlePlacement socket_placement(Handle handle, const Calls& calls,
                                               int why_no_pipe) noexcept {
    int type = 0;
    if (const Outcome<int> typed = calls.socket_type(handle, &type); typed.failed()) {
        return !calls.socket_name(handle).failed()
                   ? HandlePlacement{HandleKind::socket_of_unknown_type, typed.error}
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
[[nodiscard]] HandlePlacement pipe_placement(Handle handle, const Calls& calls) noexcept {
    const Outcome<int> piped = calls.pipe_info(handle);
    if (!piped.failed()) {
        const Outcome<long> looked = calls.peek(handle, nullptr, 0);
        if (looked.failed() && (looked.error == ENOSYS || looked.error == EINVAL)) {
            return unknown(looked.error);
        }
        return {HandleKind::pipe};
    }
    unsigned long next_size = 0;
    if (!calls.mailslot_info(handle, &next_size).failed()) {
        return {HandleKind::mailslot};
    }
    return socket_placement(handle, calls, piped.error);
}

// A console hands over a line per read in line mode, and each key as it
// comes otherwise, which is the reader's; any other character device is of
// unknown kind.
[[nodiscard]] HandlePlacement character_placement(Handle handle, const Calls& calls) noexcept {
    unsigned long mode = 0;
    if (const Outcome<int> asked = calls.console_mode(handle, &mode); asked.failed()) {
        return unknown(asked.error);
    }
    return {(mode & ENABLE_LINE_INPUT) != 0 ? HandleKind::line_console : HandleKind::byte_by_byte};
}

}  // namespace

HandlePlacement placement_of(Handle handle, const WindowsCalls& table) noexcept {
    const Calls calls{table};
    switch (calls.type(handle)) {
        case HandleType::disk: {
            const Outcome<std::int64_t> position = calls.seek(handle, 0);
            return position.failed() ? unknown(position.error) : HandlePlacement{HandleKind::file};
        }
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
