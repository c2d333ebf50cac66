/*
 * Builds descriptors of a chosen kind that already hold the given bytes, and reads back what is
 * left in them. A seekable source is a temporary file rewound to its start; the other kinds fill a
 * pipe or socket pair and close the writing end, so a reader gets the bytes and then the end.
 */
#include "descriptor_sources.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <stdexcept>

namespace {

// Both ends of a pipe or a stream socket pair, with room for the bytes,
// which go in at the second. The second end does not block: bytes that do
// not fit fail the test instead of hanging it.
[[nodiscard]] std::array<int, 2> connected_ends(console::InputKind kind, std::size_t size) {
    constexpr int room = 1 << 20;
    std::array<int, 2> ends{-1, -1};
    // Kinds other than stream_socket, byte_by_byte included, get a pipe.
    const bool socket = kind == console::InputKind::stream_socket;
    const int result = socket ? ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data())
                              : ::pipe2(ends.data(), O_CLOEXEC);
    if (result != 0 || ::fcntl(ends[1], F_SETFL, O_NONBLOCK) != 0) {
        throw std::runtime_error("cannot make a test input");
    }
    // The bytes are all written before anything reads them, so larger inputs ask for 1048576 bytes
    // of room. A refusal is ignored here, as write_all() throws if they do not fit.
    if (size > 65536) {
        static_cast<void>(socket ? ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room)
                                 : ::fcntl(ends[1], F_SETPIPE_SZ, room));
    }
    return ends;
}

}  // namespace

DescriptorSource::DescriptorSource(console::InputKind kind, std::string_view bytes) {
    if (kind == console::InputKind::seekable) {
        std::FILE* file = std::tmpfile();
        if (file == nullptr) {
            throw std::runtime_error("cannot make a test file");
        }
        // fclose deletes the temporary file, but its data lasts as long as this duplicate is open.
        read_end_ = ::dup(fileno(file));
        static_cast<void>(std::fclose(file));
        write_all(read_end_, bytes);
        if (::lseek(read_end_, 0, SEEK_SET) != 0) {
            throw std::runtime_error("cannot rewind a test file");
        }
        return;
    }
    const std::array<int, 2> ends = connected_ends(kind, bytes.size());
    read_end_ = ends[0];
    write_all(ends[1], bytes);
    // While this end stayed open, rest() would block after the last byte.
    static_cast<void>(::close(ends[1]));
}

DescriptorSource::~DescriptorSource() {
    static_cast<void>(::close(read_end_));
}

// Reads on from the current position and uses the bytes up, so a second call returns empty text.
std::string DescriptorSource::rest() const {
    return read_to_end(read_end_);
}

const char* name_of(console::InputKind kind) noexcept {
    switch (kind) {
        case console::InputKind::pipe:
            return "pipe";
        case console::InputKind::stream_socket:
            return "stream socket";
        case console::InputKind::seekable:
            return "file";
        case console::InputKind::byte_by_byte:
            return "pipe, byte by byte";
        case console::InputKind::other:
            break;
    }
    return "other";
}

// One write may take only part: if 6 of 10 bytes go, the next pass offers the remaining 4.
void write_all(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count <= 0) {
            throw std::runtime_error("cannot write a test input");
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

std::string read_to_end(int descriptor) {
    std::string text;
    std::array<char, 4096> buffer{};
    ssize_t count = 0;
    while ((count = ::read(descriptor, buffer.data(), buffer.size())) > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(count));
    }
    return text;
}
