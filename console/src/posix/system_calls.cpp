#include "posix/system_calls.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace console {
namespace {

#if defined(__linux__)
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

#else
int make_pipe(int* ends) {
    if (::pipe(ends) != 0) {
        return -1;
    }
    for (int end = 0; end < 2; ++end) {
        static_cast<void>(::fcntl(ends[end], F_SETFD, FD_CLOEXEC));
    }
    return 0;
}

ssize_t pipe_tee(int from, int to, std::size_t size) {
    static_cast<void>(from);
    static_cast<void>(to);
    static_cast<void>(size);
    errno = ENOSYS;
    return -1;
}

ssize_t pipe_tee_at_once(int from, int to, std::size_t size) {
    return pipe_tee(from, to, size);
}

ssize_t pipe_splice(int from, int to, std::size_t size) {
    return pipe_tee(from, to, size);
}

int pseudo_terminal_number(int descriptor, unsigned int* number) {
    static_cast<void>(descriptor);
    static_cast<void>(number);
    errno = ENOTTY;
    return -1;
}

#endif

#if defined(SO_PEEK_OFF)
int peek_offset(int descriptor, int* offset) {
    socklen_t size = sizeof *offset;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_PEEK_OFF, offset, &size);
}

int set_peek_offset(int descriptor, int offset) {
    return ::setsockopt(descriptor, SOL_SOCKET, SO_PEEK_OFF, &offset, sizeof offset);
}

#else
int no_peek_offset() {
    errno = ENOPROTOOPT;
    return -1;
}

int peek_offset(int /*descriptor*/, int* /*offset*/) {
    return no_peek_offset();
}

int set_peek_offset(int /*descriptor*/, int /*offset*/) {
    return no_peek_offset();
}

#endif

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
    .getsockopt = ::getsockopt,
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
