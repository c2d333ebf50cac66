#include "posix/system_calls.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace console {
namespace {

int make_pipe(int* ends) {
    return ::pipe2(ends, O_CLOEXEC);
}

ssize_t pipe_tee(int from, int to, std::size_t size) {
    return ::tee(from, to, size, 0);
}

ssize_t pipe_tee_at_once(int from, int to, std::size_t size) {
    return ::tee(from, to, size, SPLICE_F_NONBLOCK);
}

// A take moves only what the stream holds at once: what is no longer there
// was taken by another reader, and waiting for more would wait for bytes
// that the reads do not need.
ssize_t pipe_splice(int from, int to, std::size_t size) {
    return ::splice(from, nullptr, to, nullptr, size, SPLICE_F_NONBLOCK);
}

int pseudo_terminal_number(int descriptor, unsigned int* number) {
    return ::ioctl(descriptor, TIOCGPTN, number);
}

int peek_offset(int descriptor, int* offset) {
    socklen_t size = sizeof *offset;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_PEEK_OFF, offset, &size);
}

int set_peek_offset(int descriptor, int offset) {
    return ::setsockopt(descriptor, SOL_SOCKET, SO_PEEK_OFF, &offset, sizeof offset);
}

#if __SIZEOF_LONG__ == 4
// The kernel's own numbers of the 32-bit forms of SO_RCVTIMEO and
// SO_SNDTIMEO, which a C library with a 64-bit time_t on a 32-bit processor
// (musl's) does not name.
#if defined(__mips__)
constexpr int receive_limit_in_32_bits = 0x1006;
constexpr int send_limit_in_32_bits = 0x1005;
#elif defined(__powerpc__)
constexpr int receive_limit_in_32_bits = 18;
constexpr int send_limit_in_32_bits = 19;
#else
constexpr int receive_limit_in_32_bits = 20;
constexpr int send_limit_in_32_bits = 21;
#endif

// A socket's time limit in the 32-bit form, as a timeval.
[[maybe_unused]] int time_limit_in_32_bits(int descriptor, int name, timeval* limit) {
    std::array<long, 2> value{};
    socklen_t size = sizeof value;
    const int name_in_32_bits =
        name == SO_RCVTIMEO ? receive_limit_in_32_bits : send_limit_in_32_bits;
    if (::getsockopt(descriptor, SOL_SOCKET, name_in_32_bits, value.data(), &size) != 0) {
        return -1;
    }
    limit->tv_sec = value[0];
    limit->tv_usec = value[1];
    return 0;
}
#endif

// getsockopt(2). On a 32-bit processor with a 64-bit time_t, the C library
// asks a time limit's 64-bit form, which qemu-user does not pass on: it
// answers with an int. The 32-bit form, which every kernel has, is asked
// then.
int socket_option(int descriptor, int level, int name, void* value, socklen_t* size) {
    const socklen_t asked = *size;
    const int status = ::getsockopt(descriptor, level, name, value, size);
#if __SIZEOF_LONG__ == 4
    if constexpr (sizeof(time_t) > sizeof(long)) {
        if (status == 0 && level == SOL_SOCKET && (name == SO_RCVTIMEO || name == SO_SNDTIMEO) &&
            asked == sizeof(timeval) && *size != asked &&
            time_limit_in_32_bits(descriptor, name, static_cast<timeval*>(value)) == 0) {
            *size = asked;
        }
    }
#else
    static_cast<void>(asked);
#endif
    return status;
}

int bytes_held(int descriptor, int* count) {
    return ::ioctl(descriptor, FIONREAD, count);
}

int status_flags(int descriptor) {
    return ::fcntl(descriptor, F_GETFL);
}

int duplicate_from(int descriptor, int lowest) {
    return ::fcntl(descriptor, F_DUPFD_CLOEXEC, lowest);
}

constexpr SystemCalls kernel_calls{
    .read = ::read,
    .write = ::write,
    .close = ::close,
    .tee = pipe_tee,
    .tee_at_once = pipe_tee_at_once,
    .splice = pipe_splice,
    .recv = ::recv,
    .recvmsg = ::recvmsg,
    .lseek = ::lseek,
    .poll = ::poll,
    .pipe = make_pipe,
    .status_flags = status_flags,
    .duplicate_from = duplicate_from,
    .fstat = ::fstat,
    .getsockopt = socket_option,
    .bytes_held = bytes_held,
    .peek_offset = peek_offset,
    .set_peek_offset = set_peek_offset,
    .terminal_mode = ::tcgetattr,
    .pseudo_terminal_number = pseudo_terminal_number,
};

}  // namespace

const SystemCalls& system_calls() noexcept {
    return kernel_calls;
}

}  // namespace console
