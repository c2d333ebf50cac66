#include "posix/placement.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace console {
namespace {

[[nodiscard]] Placement unknown(int error_number) noexcept {
    return {InputKind::byte_by_byte, error_number != 0 ? error_number : EIO};
}

[[nodiscard]] Placement socket_placement(const SystemCalls& calls, int descriptor) noexcept {
    int type = 0;
    socklen_t size = sizeof type;
    if (calls.getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &size) != 0) {
        return unknown(errno);
    }
    // Every type of socket but a stream keeps the bounds of what was sent.
    return {type == SOCK_STREAM ? InputKind::stream_socket : InputKind::packet_socket};
}

// A terminal hands over a line per read in canonical mode, and what has
// come otherwise. A pseudo-terminal's master side reports its terminal's
// mode, but reads what came, lines or not.
[[nodiscard]] Placement terminal_placement(const SystemCalls& calls, int descriptor) noexcept {
    termios mode{};
    if (calls.terminal_mode(descriptor, &mode) != 0) {
        return unknown(errno);
    }
    unsigned int number = 0;
    const bool master_side = calls.pseudo_terminal_number(descriptor, &number) == 0;
    return {!master_side && (mode.c_lflag & ICANON) != 0 ? InputKind::line_terminal
                                                         : InputKind::byte_by_byte};
}

}  // namespace

Placement placement_of(int descriptor, const SystemCalls& calls) noexcept {
    struct stat status {};
    if (calls.fstat(descriptor, &status) != 0) {
        return unknown(errno);
    }
    if (S_ISFIFO(status.st_mode)) {
        return {InputKind::pipe};
    }
    if (S_ISSOCK(status.st_mode)) {
        return socket_placement(calls, descriptor);
    }
    if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) {
        // A file opened not to seek (as FUSE may) cannot be set back.
        return calls.lseek(descriptor, 0, SEEK_CUR) >= 0 ? Placement{InputKind::file}
                                                         : unknown(errno);
    }
    // Not by lseek: devices, eventfds and their like seek without moving.
    return terminal_placement(calls, descriptor);
}

}  // namespace console
