#include "faulty_calls.hpp"

#include "descriptor_sources.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

struct Script {
    console::InputKind kind = console::InputKind::terminal;
    int descriptor = -1;
    std::vector<Fault> faults;
    std::size_t next = 0;
    std::size_t taken = 0;  // bytes taken from a pipe or socket
    std::size_t shown = 0;
    std::size_t shown_before_look = 0;
    bool takes_before_showing = false;
    int calls = 0;
    int pipe_error = 0;    // what making a pipe fails with, if anything
    int splice_error = 0;  // what every splice fails with, if anything
    int tee_error = 0;     // what every tee fails with, if anything
    int takes = 0;
    int writes = 0;
    int polls = 0;
    short polled_events = 0;
    int other_before_take = 0;    // the take before which another reader takes
    std::size_t other_takes = 0;  // how many bytes it takes
    int writer = -1;              // the stream's writer, if still there
    std::string_view then_written;
    RacedTake raced;
    bool writer_to_write = false;  // the other reader's writer has yet to write
    bool take_waited = false;
};

Script script;

// Far more calls than any test input needs: an input that spins.
constexpr int most_calls = 1000000;

[[nodiscard]] Fault next_fault() {
    if (++script.calls > most_calls) {
        static_cast<void>(std::fputs("faulty_calls: the input keeps calling; it spins\n", stderr));
        std::abort();
    }
    return script.next < script.faults.size() ? script.faults[script.next++] : Fault::none;
}

// The errno of a fault that fails the call, 0 for one that does not.
[[nodiscard]] int error_of(Fault fault) {
    switch (fault) {
        case Fault::none:
        case Fault::short_call:
            break;
        case Fault::interrupted:
            return EINTR;
        case Fault::would_block:
            return EAGAIN;
        case Fault::failure:
            return EIO;
        case Fault::unsupported:
            return ENOSYS;
        case Fault::invalid:
            return EINVAL;
    }
    return 0;
}

// The size to ask for, or -1 with errno set when the call is to fail.
[[nodiscard]] ssize_t size_to_ask(Fault fault, std::size_t size) {
    if (const int error_number = error_of(fault); error_number != 0) {
        errno = error_number;
        return -1;
    }
    if (fault == Fault::short_call) {
        // A few bytes, so that a short text takes many calls.
        return static_cast<ssize_t>(std::clamp<std::size_t>(size / 2, 1, 3));
    }
    return static_cast<ssize_t>(size);
}

void note_look(ssize_t count) {
    script.shown_before_look = script.shown;
    if (count > 0) {
        script.shown = std::max(script.shown, script.taken + static_cast<std::size_t>(count));
    }
}

// Takes what the other reader asks for, as far as the stream holds it now.
void other_reader_takes() {
    std::array<char, 65536> bytes{};
    std::size_t left = script.other_takes;
    pollfd stream{script.descriptor, POLLIN, 0};
    while (left > 0 && ::poll(&stream, 1, 0) > 0) {
        const ssize_t count = ::read(script.descriptor, bytes.data(), std::min(left, bytes.size()));
        if (count <= 0) {
            break;
        }
        left -= static_cast<std::size_t>(count);
    }
    script.writer_to_write = script.writer >= 0;
}

// The writer that the other reader left open writes its last bytes.
void writer_writes() {
    if (!script.writer_to_write) {
        return;
    }
    script.writer_to_write = false;
    std::string_view bytes = script.then_written;
    while (!bytes.empty()) {
        const ssize_t count = ::write(script.writer, bytes.data(), bytes.size());
        if (count <= 0) {
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    static_cast<void>(::close(script.writer));
}

ssize_t faulty_read(int descriptor, void* buffer, std::size_t size) {
    if (descriptor != script.descriptor) {
        return ::read(descriptor, buffer, size);
    }
    const ssize_t asked = size_to_ask(next_fault(), size);
    if (asked < 0) {
        return -1;
    }
    const ssize_t count = ::read(descriptor, buffer, static_cast<std::size_t>(asked));
    if (script.kind == console::InputKind::file) {
        // A file's reads may go back over bytes that leaving the rest gave back.
        const off_t offset = ::lseek(descriptor, 0, SEEK_CUR);
        script.shown = std::max(script.shown, static_cast<std::size_t>(std::max<off_t>(offset, 0)));
        return count;
    }
    script.taken += static_cast<std::size_t>(std::max<ssize_t>(count, 0));
    if (!looks_without_taking(script.kind)) {
        script.shown = std::max(script.shown, script.taken);
    }
    return count;
}

ssize_t faulty_tee(int from, int to, std::size_t size) {
    writer_writes();
    const ssize_t asked = size_to_ask(next_fault(), size);
    if (asked < 0) {
        return -1;
    }
    const ssize_t count = console::system_calls().tee(from, to, static_cast<std::size_t>(asked));
    note_look(count);
    return count;
}

// The tee that does not wait, which tells whether a pipe can be looked at:
// it fails only as fail_tees says.
ssize_t faulty_tee_at_once(int from, int to, std::size_t size) {
    if (script.tee_error != 0) {
        errno = script.tee_error;
        return -1;
    }
    return console::system_calls().tee_at_once(from, to, size);
}

// A take finds the stream empty only when another reader took what the
// input looked at, which Fault::would_block does not stand for.
[[nodiscard]] Fault fault_of_a_take(std::size_t size) {
    if (++script.takes == script.other_before_take) {
        script.raced = {script.taken, size};
        other_reader_takes();
    }
    const Fault fault = next_fault();
    if (fault == Fault::failure && script.takes_before_showing) {
        script.shown = script.shown_before_look;
    }
    return fault == Fault::would_block ? Fault::none : fault;
}

ssize_t faulty_splice(int from, int to, std::size_t size) {
    if (script.splice_error != 0) {
        errno = script.splice_error;
        return -1;
    }
    const ssize_t asked = size_to_ask(fault_of_a_take(size), size);
    if (asked < 0) {
        return -1;
    }
    const ssize_t count = console::system_calls().splice(from, to, static_cast<std::size_t>(asked));
    script.taken += static_cast<std::size_t>(std::max<ssize_t>(count, 0));
    return count;
}

// Whether a receive with these flags waits where the stream is empty.
[[nodiscard]] bool waits(int descriptor, int flags) {
    return (flags & MSG_DONTWAIT) == 0 && (::fcntl(descriptor, F_GETFL) & O_NONBLOCK) == 0;
}

ssize_t faulty_recv(int descriptor, void* buffer, std::size_t size, int flags) {
    const bool takes = (flags & MSG_PEEK) == 0;
    const Fault fault = takes ? fault_of_a_take(size) : next_fault();
    const bool waiting_take = takes && waits(descriptor, flags);
    script.take_waited = script.take_waited || (waiting_take && script.writer_to_write);
    if (!takes || waiting_take) {
        writer_writes();
    }
    const ssize_t asked = size_to_ask(fault, size);
    if (asked < 0) {
        return -1;
    }
    const ssize_t count = ::recv(descriptor, buffer, static_cast<std::size_t>(asked), flags);
    if (takes) {
        script.taken += static_cast<std::size_t>(std::max<ssize_t>(count, 0));
    } else {
        note_look(count);
    }
    return count;
}

off_t faulty_lseek(int descriptor, off_t offset, int whence) {
    if (next_fault() == Fault::failure) {
        errno = EIO;
        return -1;
    }
    return ::lseek(descriptor, offset, whence);
}

int faulty_pipe(int* ends) {
    if (script.pipe_error != 0) {
        errno = script.pipe_error;
        return -1;
    }
    return console::system_calls().pipe(ends);
}

ssize_t faulty_write(int descriptor, const void* buffer, std::size_t size) {
    if (descriptor != script.descriptor) {
        return ::write(descriptor, buffer, size);
    }
    ++script.writes;
    const ssize_t asked = size_to_ask(next_fault(), size);
    if (asked < 0) {
        return -1;
    }
    return ::write(descriptor, buffer, static_cast<std::size_t>(asked));
}

// A close that fails has closed the descriptor all the same, as Linux's does.
int faulty_close(int descriptor) {
    const bool fails = descriptor == script.descriptor && next_fault() == Fault::failure;
    const int status = ::close(descriptor);
    if (fails) {
        errno = EIO;
        return -1;
    }
    return status;
}

int counted_poll(pollfd* descriptors, nfds_t count, int timeout) {
    ++script.polls;
    writer_writes();
    script.polled_events = descriptors[0].events;
    return ::poll(descriptors, count, timeout);
}

// The kernel's calls, with those that a script can fail in their place.
[[nodiscard]] console::SystemCalls with_faults() noexcept {
    console::SystemCalls calls = console::system_calls();
    calls.read = faulty_read;
    calls.write = faulty_write;
    calls.close = faulty_close;
    calls.tee = faulty_tee;
    calls.tee_at_once = faulty_tee_at_once;
    calls.splice = faulty_splice;
    calls.recv = faulty_recv;
    calls.lseek = faulty_lseek;
    calls.poll = counted_poll;
    calls.pipe = faulty_pipe;
    return calls;
}

}  // namespace

void start_faults(console::InputKind kind, int descriptor, std::vector<Fault> script_of_faults,
                  bool takes_before_showing) {
    script = Script{};
    script.kind = kind;
    script.descriptor = descriptor;
    script.faults = std::move(script_of_faults);
    script.takes_before_showing = takes_before_showing;
}

void start_output_faults(int descriptor, std::vector<Fault> script_of_faults) {
    script = Script{};
    script.descriptor = descriptor;
    script.faults = std::move(script_of_faults);
}

void another_reader(int before_take, std::size_t takes) {
    script.other_before_take = before_take;
    script.other_takes = takes;
}

void another_reader_with_writer(int before_take, std::size_t takes, int writer,
                                std::string_view then_written) {
    another_reader(before_take, takes);
    script.writer = writer;
    script.then_written = then_written;
}

void writer_finishes() {
    writer_writes();
}

bool a_take_waited() {
    return script.take_waited;
}

RacedTake raced_take() {
    return script.raced;
}

int writes_made() {
    return script.writes;
}

int polls_made() {
    return script.polls;
}

bool waited_as_a_blocking_call_would(Fault fault, short events) {
    if (fault != Fault::would_block) {
        return script.polls == 0;
    }
    return script.polls > 0 && script.polled_events == events;
}

int takes_made() {
    return script.takes;
}

void fail_pipes(int error_number) {
    script.pipe_error = error_number;
}

void fail_tees(int error_number) {
    script.tee_error = error_number;
}

void fail_splices(int error_number) {
    script.splice_error = error_number;
}

int calls_made() {
    return script.calls;
}

std::size_t bytes_shown() {
    return script.shown;
}

const console::SystemCalls& faulty_calls() noexcept {
    static const console::SystemCalls calls = with_faults();
    return calls;
}
