#include "posix/placement.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// The device of a pseudo-terminal's master side opened through /dev/ptmx,
// or through a devpts instance's own ptmx, and the major of the older BSD
// masters.
constexpr unsigned int ptmx_major = 5;
constexpr unsigned int ptmx_minor = 2;
constexpr unsigned int bsd_master_major = 2;

[[nodiscard]] bool is_master_device(dev_t device) noexcept {
    return (major(device) == ptmx_major && minor(device) == ptmx_minor) ||
           major(device) == bsd_master_major;
}

// A terminal, whatever its mode. A pseudo-terminal's master side reports
// its terminal's mode, but reads what came, lines or not: it is known by its
// device, or by the number of its terminal. Where neither tells, as where a
// sandbox refuses TIOCGPTN with another error than a terminal's ENOTTY, the
// side is unknown.
[[nodiscard]] Placement terminal_placement(const SystemCalls& calls, int descriptor,
                                           dev_t device) noexcept {
    termios mode{};
    if (calls.terminal_mode(descriptor, &mode) != 0) {
        return unknown(errno);
    }
    if (is_master_device(device)) {
        return {InputKind::byte_by_byte};
    }
    unsigned int number = 0;
    if (calls.pseudo_terminal_number(descriptor, &number) == 0) {
        return {InputKind::byte_by_byte};
    }
    return errno == ENOTTY ? Placement{InputKind::terminal} : unknown(errno);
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
    return terminal_placement(calls, descriptor, status.st_rdev);
}

}  // namespace console
