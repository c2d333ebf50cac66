/*
 * Makes the files, pipes, FIFOs and socket pairs that tests read their input from, and fills them.
 * A DescriptorSource rewinds a file it has written, or hands the write end of a connected pair to
 * a writer, which returns a child's process id or 0 when the bytes were written on the spot. Its
 * destructor drains what is left, then waits for that child, then closes the read end.
 */
#include "descriptor_sources.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "test_streams.hpp"

namespace {

// A FIFO opened at both ends, the read end first without waiting for a
// writer, then made blocking again.
[[nodiscard]] std::array<int, 2> fifo_ends() {
    std::array<char, 32> folder{"/tmp/ranks-fifo-XXXXXX"};
    require(::mkdtemp(folder.data()) != nullptr, "cannot make a folder for a FIFO");
    // mkdtemp has replaced the six X's in place, so the folder's name is 22 characters; with
    // "/fifo" and the terminator the path takes 28 of the 48 bytes.
    std::array<char, 48> path{};
    static_cast<void>(std::snprintf(path.data(), path.size(), "%s/fifo", folder.data()));
    require(::mkfifo(path.data(), 0600) == 0, "cannot make a FIFO");
    // Opening a FIFO only for writing blocks until it has a reader. With the read end already
    // open, the next call returns at once.
    const int reading = ::open(path.data(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writing = ::open(path.data(), O_WRONLY | O_CLOEXEC);
    // The open descriptors keep the FIFO alive without its name. Removing both before the check
    // leaves nothing in /tmp when an open failed, and the folder must be empty before rmdir.
    static_cast<void>(::unlink(path.data()));
    static_cast<void>(::rmdir(folder.data()));
    require(reading >= 0 && writing >= 0, "cannot open a FIFO");
    require(::fcntl(reading, F_SETFL, 0) == 0, "cannot make a FIFO blocking");
    return {reading, writing};
}

}  // namespace

// Otherwise a new pipe or socket could land on 0, 1 or 2 and be taken for a standard stream. Going
// upwards matters: each lower number is already filled when the next is tried.
void take_closed_standard_descriptors() noexcept {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) == -1) {
            // open() takes the lowest free descriptor, which is this one.
            static_cast<void>(::open("/dev/null", O_RDWR));
        }
    }
}

// The read end comes first, the write end second. A file has no two ends, so that holder gets a
// pipe here.
std::array<int, 2> connected_ends(Holder holder) {
    take_closed_standard_descriptors();
    std::array<int, 2> ends{-1, -1};
    switch (holder) {
        case Holder::stream_socket:
            return socket_pair(SOCK_STREAM);
        case Holder::packet_socket:
            return socket_pair(SOCK_SEQPACKET);
        case Holder::fifo:
            return fifo_ends();
        case Holder::pipe:
        case Holder::file:
            break;
    }
    require(::pipe2(ends.data(), O_CLOEXEC) == 0, "cannot make a pipe");
    return ends;
}

std::array<int, 2> socket_pair(int type) {
    std::array<int, 2> ends{-1, -1};
    require(::socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, ends.data()) == 0,
            "cannot make a socket pair");
    return ends;
}

ConnectedEnds::~ConnectedEnds() {
    for (const int end : ends_) {
        if (end >= 0) {
            static_cast<void>(::close(end));
        }
    }
}

void ConnectedEnds::close_read_end() noexcept {
    // The member becomes -1 before the close, so the destructor skips this end and cannot close a
    // number that has since been reused.
    static_cast<void>(::close(std::exchange(ends_[0], -1)));
}

void ConnectedEnds::close_write_end() noexcept {
    static_cast<void>(::close(std::exchange(ends_[1], -1)));
}

namespace {

// Writes the bytes into a pipe or socket from here, with room for them. The
// end does not block: bytes that do not fit end the test program instead
// of hanging it.
pid_t write_here(int write_end, std::string_view bytes) {
    constexpr int room = 1 << 20;
    require(::fcntl(write_end, F_SETFL, O_NONBLOCK) == 0, "cannot make a writer non-blocking");
    // 65536 bytes is the usual capacity of a Linux pipe; above it 1 MiB is asked for. SO_TYPE can
    // be read only from a socket, which tells the two kinds apart.
    if (bytes.size() > 65536) {
        int socket_type = 0;
        socklen_t length = sizeof socket_type;
        const bool socket =
            ::getsockopt(write_end, SOL_SOCKET, SO_TYPE, &socket_type, &length) == 0;
        static_cast<void>(socket
                              ? ::setsockopt(write_end, SOL_SOCKET, SO_SNDBUF, &room, sizeof room)
                              : ::fcntl(write_end, F_SETPIPE_SZ, room));
    }
    write_all(write_end, bytes);
    // Closing lets the reader find the end of the input after the last byte.
    static_cast<void>(::close(write_end));
    return 0;
}

}  // namespace

const char* name_of(Holder holder) noexcept {
    switch (holder) {
        case Holder::file:
            return "file";
        case Holder::pipe:
            return "pipe";
        case Holder::fifo:
            return "FIFO";
        case Holder::packet_socket:
            return "packet socket";
        case Holder::stream_socket:
            break;
    }
    return "stream socket";
}

const TestedKind& tested(console::InputKind kind) noexcept {
    const auto* const row =
        std::find_if(tested_kinds.begin(), tested_kinds.end(),
                     [kind](const TestedKind& each) { return each.kind == kind; });
    if (row == tested_kinds.end()) {
        cannot_make("a kind of input that no test reads through");
    }
    return *row;
}

DescriptorSource::DescriptorSource(Holder holder, std::string_view bytes, Writer writer) {
    if (holder == Holder::file) {
        std::FILE* const file = std::tmpfile();
        require(file != nullptr, "cannot make a test file");
        // The duplicate keeps the temporary file in being after fclose has closed the stream's own
        // descriptor. Writing moves the offset that reading uses, hence the rewind below.
        read_end_ = ::dup(fileno(file));
        static_cast<void>(std::fclose(file));
        require(read_end_ >= 0, "cannot open a test file");
        write_all(read_end_, bytes);
        require(::lseek(read_end_, 0, SEEK_SET) == 0, "cannot rewind a test file");
        return;
    }
    const std::array<int, 2> ends = connected_ends(holder);
    read_end_ = ends[0];
    writer_ = (writer == nullptr ? write_here : writer)(ends[1], bytes);
}

// Draining comes first: a child blocked on a full pipe would never exit, and waiting for it would
// hang.
DescriptorSource::~DescriptorSource() {
    std::array<char, 4096> chunk{};
    while (read_chunk(read_end_, chunk) > 0) {
    }
    static_cast<void>(wait_for_writer());
    static_cast<void>(::close(read_end_));
}

// Consumes the input to its end, even after a mismatch. For "abc" arriving as "ab" and "c",
// expected shrinks to "c", then to nothing, and the result is true; a further byte fails
// starts_with. The min keeps remove_prefix within bounds when a piece is longer than what is
// expected.
bool DescriptorSource::rest_is(std::string_view expected) const {
    std::array<char, 4096> chunk{};
    bool same = true;
    for (ssize_t count = 0; (count = read_chunk(read_end_, chunk)) > 0;) {
        const std::string_view piece{chunk.data(), static_cast<std::size_t>(count)};
        same = same && expected.starts_with(piece);
        expected.remove_prefix(std::min(expected.size(), piece.size()));
    }
    return same && expected.empty();
}

// Gives the child's exit status, or -1 if a signal ended it or the wait failed. Clearing writer_
// makes a later call, such as the destructor's, return 0 without waiting again.
int DescriptorSource::wait_for_writer() {
    if (writer_ <= 0) {
        return 0;
    }
    int status = 0;
    pid_t waited = 0;
    while ((waited = ::waitpid(writer_, &status, 0)) < 0 && errno == EINTR) {
    }
    writer_ = 0;
    return waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A write may take only part of the bytes, so the loop goes on with the rest.
void write_all(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        require(count > 0, "cannot write a test input");
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

ssize_t read_chunk(int descriptor, std::array<char, 4096>& chunk) {
    ssize_t count = 0;
    while ((count = ::read(descriptor, chunk.data(), chunk.size())) < 0 && errno == EINTR) {
    }
    return count;
}
