#pragma once

// Linux only: every system call that the descriptor input and output make,
// in one table, which the tests replace to inject faults.

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

#include <cstddef>

#include "console/outcome.hpp"

namespace console {

struct SystemCalls {
    ssize_t (*read)(int descriptor, void* buffer, std::size_t size);
    ssize_t (*write)(int descriptor, const void* buffer, std::size_t size);
    int (*close)(int descriptor);
    // tee(2) and splice(2), pipe to pipe; tee_at_once and splice never
    // wait.
    ssize_t (*tee)(int from, int to, std::size_t size);
    ssize_t (*tee_at_once)(int from, int to, std::size_t size);
    ssize_t (*splice)(int from, int to, std::size_t size);
    ssize_t (*recv)(int descriptor, void* buffer, std::size_t size, int flags);
    ssize_t (*recvmsg)(int descriptor, msghdr* message, int flags);
    off_t (*lseek)(int descriptor, off_t offset, int whence);
    int (*poll)(pollfd* descriptors, nfds_t count, int timeout);
    // A pipe whose ends are closed on exec.
    int (*pipe)(int* ends);
    // The file status flags, fcntl(F_GETFL).
    int (*status_flags)(int descriptor);
    // A copy of the descriptor at lowest or above, closed on exec,
    // fcntl(F_DUPFD_CLOEXEC).
    int (*duplicate_from)(int descriptor, int lowest);
    int (*fstat)(int descriptor, struct stat* status);
    int (*getsockopt)(int descriptor, int level, int name, void* value, socklen_t* size);
    // How many bytes a stream holds, not yet read: ioctl(FIONREAD), which
    // is SIOCINQ on a socket.
    int (*bytes_held)(int descriptor, int* count);
    // A socket's SO_PEEK_OFF, read and set; calls that fail with
    // ENOPROTOOPT where the system has no such option.
    int (*peek_offset)(int descriptor, int* offset);
    int (*set_peek_offset)(int descriptor, int offset);
    // tcgetattr(3); and the number of the pseudo-terminal whose master
    // side the descriptor is, ioctl(TIOCGPTN), failing on any other.
    int (*terminal_mode)(int descriptor, termios* mode);
    int (*pseudo_terminal_number)(int descriptor, unsigned int* number);
};

[[nodiscard]] const SystemCalls& system_calls() noexcept;

// The calls of a table, each handing back its Outcome.
class Calls {
  public:
    explicit Calls(const SystemCalls& table) noexcept : table_{&table} {}

    [[nodiscard]] Outcome<ssize_t> read(int descriptor, void* buffer,
                                        std::size_t size) const noexcept {
        return outcome_of(table_->read(descriptor, buffer, size));
    }
    [[nodiscard]] Outcome<ssize_t> write(int descriptor, const void* buffer,
                                         std::size_t size) const noexcept {
        return outcome_of(table_->write(descriptor, buffer, size));
    }
    [[nodiscard]] Outcome<int> close(int descriptor) const noexcept {
        return outcome_of(table_->close(descriptor));
    }
    [[nodiscard]] Outcome<ssize_t> tee(int from, int to, std::size_t size) const noexcept {
        return outcome_of(table_->tee(from, to, size));
    }
    [[nodiscard]] Outcome<ssize_t> tee_at_once(int from, int to, std::size_t size) const noexcept {
        return outcome_of(table_->tee_at_once(from, to, size));
    }
    [[nodiscard]] Outcome<ssize_t> splice(int from, int to, std::size_t size) const noexcept {
        return outcome_of(table_->splice(from, to, size));
    }
    [[nodiscard]] Outcome<ssize_t> recv(int descriptor, void* buffer, std::size_t size,
                                        int flags) const noexcept {
        return outcome_of(table_->recv(descriptor, buffer, size, flags));
    }
    [[nodiscard]] Outcome<ssize_t> recvmsg(int descriptor, msghdr* message,
                                           int flags) const noexcept {
        return outcome_of(table_->recvmsg(descriptor, message, flags));
    }
    [[nodiscard]] Outcome<off_t> lseek(int descriptor, off_t offset, int whence) const noexcept {
        return outcome_of(table_->lseek(descriptor, offset, whence));
    }
    [[nodiscard]] Outcome<int> poll(pollfd* descriptors, nfds_t count, int timeout) const noexcept {
        return outcome_of(table_->poll(descriptors, count, timeout));
    }
    [[nodiscard]] Outcome<int> pipe(int* ends) const noexcept {
        return outcome_of(table_->pipe(ends));
    }
    [[nodiscard]] Outcome<int> status_flags(int descriptor) const noexcept {
        return outcome_of(table_->status_flags(descriptor));
    }
    [[nodiscard]] Outcome<int> duplicate_from(int descriptor, int lowest) const noexcept {
        return outcome_of(table_->duplicate_from(descriptor, lowest));
    }
    [[nodiscard]] Outcome<int> fstat(int descriptor, struct stat* status) const noexcept {
        return outcome_of(table_->fstat(descriptor, status));
    }
    [[nodiscard]] Outcome<int> getsockopt(int descriptor, int level, int name, void* value,
                                          socklen_t* size) const noexcept {
        return outcome_of(table_->getsockopt(descriptor, level, name, value, size));
    }
    [[nodiscard]] Outcome<int> bytes_held(int descriptor, int* count) const noexcept {
        return outcome_of(table_->bytes_held(descriptor, count));
    }
    [[nodiscard]] Outcome<int> peek_offset(int descriptor, int* offset) const noexcept {
        return outcome_of(table_->peek_offset(descriptor, offset));
    }
    [[nodiscard]] Outcome<int> set_peek_offset(int descriptor, int offset) const noexcept {
        return outcome_of(table_->set_peek_offset(descriptor, offset));
    }
    [[nodiscard]] Outcome<int> terminal_mode(int descriptor, termios* mode) const noexcept {
        return outcome_of(table_->terminal_mode(descriptor, mode));
    }
    [[nodiscard]] Outcome<int> pseudo_terminal_number(int descriptor,
                                                      unsigned int* number) const noexcept {
        return outcome_of(table_->pseudo_terminal_number(descriptor, number));
    }

  private:
    const SystemCalls* table_;
};

}  // namespace console
