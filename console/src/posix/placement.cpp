#include "posix/placement.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "console/first_failure.hpp"

namespace console {
namespace {

[[nodiscard]] Placement unknown(int error) noexcept {
    FirstFailure why;
    why.note(error);
    return {InputKind::unknown, why.error_number()};
}

[[nodiscard]] Placement socket_placement(const Calls& calls, int descriptor) noexcept {
    int type = 0;
    socklen_t size = sizeof type;
    if (const Outcome<int> asked = calls.getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &size);
        asked.failed()) {
        return unknown(asked.error);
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
[[nodiscard]] Placement terminal_placement(const Calls& calls, int descriptor,
                                           dev_t device) noexcept {
    termios mode{};
    if (const Outcome<int> asked = calls.terminal_mode(descriptor, &mode); asked.failed()) {
        return unknown(asked.error);
    }
    if (is_master_device(device)) {
        return {InputKind::byte_by_byte};
    }
    unsigned int number = 0;
    const Outcome<int> numbered = calls.pseudo_terminal_number(descriptor, &number);
    if (!numbered.failed()) {
        return {InputKind::byte_by_byte};
    }
    return numbered.error == ENOTTY ? Placement{InputKind::terminal} : unknown(numbered.error);
}

}  // namespace

Placement pipe_placement(int descriptor, const SystemCalls& table) noexcept {
    FirstFailure why_not;
    LookingPipe looking = LookingPipe::for_pipe(descriptor, table, why_not);
    if (why_not.error_number() != 0) {
        return {InputKind::byte_by_byte, why_not.error_number()};
    }
    return {InputKind::pipe, 0, std::move(looking)};
}

Placement placement_of(int descriptor, const SystemCalls& table) noexcept {
    const Calls calls{table};
    struct stat status {};
    if (const Outcome<int> asked = calls.fstat(descriptor, &status); asked.failed()) {
        return unknown(asked.error);
    }
    if (S_ISFIFO(status.st_mode)) {
        return pipe_placement(descriptor, table);
    }
    if (S_ISSOCK(status.st_mode)) {
        return socket_placement(calls, descriptor);
    }
    if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) {
        // A file opened not to seek (as FUSE may) cannot be set back.
        const Outcome<off_t> offset = calls.lseek(descriptor, 0, SEEK_CUR);
        return offset.failed() ? unknown(offset.error) : Placement{InputKind::file};
    }
    // Not by lseek: devices, eventfds and their like seek without moving.
    return terminal_placement(calls, descriptor, status.st_rdev);
}

}  // namespace console
