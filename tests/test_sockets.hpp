#pragma once

// Unix socket pairs for the tests that read sockets, as an input of the
// program's own or as the programs' standard input.

#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "descriptor_sources.hpp"
#include "test_streams.hpp"

// A socket's SO_PEEK_OFF; -2 where it cannot be read.
[[nodiscard]] inline int peek_offset_of(int descriptor) {
    int offset = -1;
    socklen_t size = sizeof offset;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_PEEK_OFF, &offset, &size) == 0 ? offset : -2;
}

// The peek offset that takes of this many bytes leave, as the kernel moves
// it for any reader: back by what each take took, never below 0; none
// stays none.
[[nodiscard]] inline int offset_after_taking(int found, std::size_t taken) {
    if (found < 0) {
        return found;
    }
    return taken >= static_cast<std::size_t>(found) ? 0 : found - static_cast<int>(taken);
}

// Peek offsets that a socket may have: none, the default; 0, which a peek
// moves as any other; and one further on.
inline constexpr int found_peek_offset = 3;
inline constexpr std::array peek_offsets{-1, 0, found_peek_offset};

// How many bytes a socket holds, not yet received; -1 where it cannot tell.
[[nodiscard]] inline int bytes_held(int descriptor) {
    int held = 0;
    return ::ioctl(descriptor, FIONREAD, &held) == 0 ? held : -1;
}

// Both ends of a socket pair of this type, or of a connection, closed with
// it, whose writer has room for large packets.
class SocketPair : public ConnectedEnds {
  public:
    explicit SocketPair(int type) : SocketPair{socket_pair(type)} {}
    explicit SocketPair(std::array<int, 2> ends) : ConnectedEnds{ends} {
        const int room = 1 << 20;
        static_cast<void>(::setsockopt(write_end(), SOL_SOCKET, SO_SNDBUF, &room, sizeof room));
    }

    void send(std::string_view bytes) const {
        require(::send(write_end(), bytes.data(), bytes.size(), 0) ==
                    static_cast<ssize_t>(bytes.size()),
                "cannot send to a socket");
    }

    // Sets SO_PEEK_OFF, unless offset is -1, its default; false where the
    // option cannot be set here, as where an emulator does not pass it on.
    [[nodiscard]] bool set_peek_offset(int offset) const {
        return offset == -1 ||
               ::setsockopt(read_end(), SOL_SOCKET, SO_PEEK_OFF, &offset, sizeof offset) == 0;
    }

    // The reading end's SO_PEEK_OFF.
    [[nodiscard]] int peek_offset() const { return peek_offset_of(read_end()); }

    // What the socket holds, untaken: of a packet socket, the next packet.
    [[nodiscard]] int held() const {
        const int count = bytes_held(read_end());
        require(count >= 0, "cannot ask what a socket holds");
        return count;
    }

    // Every packet that the socket holds, in turn, empty ones included.
    [[nodiscard]] std::vector<std::string> packets_left() const {
        std::vector<std::string> left;
        std::array<char, 64> packet{};
        for (ssize_t count = 0;
             (count = ::recv(read_end(), packet.data(), packet.size(), MSG_DONTWAIT)) >= 0;) {
            left.emplace_back(packet.data(), static_cast<std::size_t>(count));
        }
        return left;
    }

    // The next packet, or "" where none is there.
    [[nodiscard]] std::string next_packet() const {
        std::array<char, 64> packet{};
        const ssize_t count = ::recv(read_end(), packet.data(), packet.size(), MSG_DONTWAIT);
        return {packet.data(), static_cast<std::size_t>(std::max<ssize_t>(count, 0))};
    }
};

// A socket pair whose reading end has SO_PEEK_OFF set, which makes each
// peek begin where the last one ended, and a take move it back.
class PeekOffsetSocket : public SocketPair {
  public:
    static constexpr int usual_offset = 3;

    explicit PeekOffsetSocket(int type = SOCK_STREAM, int offset = usual_offset)
        : SocketPair{type}, offset_{offset} {
        if (!set_peek_offset(offset)) {
            why_not_ = std::strerror(errno);
        }
    }

    // Why the option cannot be set here, as where an emulator does not pass
    // it on; empty where it is set.
    [[nodiscard]] const std::string& why_not() const noexcept { return why_not_; }

    // The offset as set.
    [[nodiscard]] int offset() const noexcept { return offset_; }

  private:
    int offset_;
    std::string why_not_;
};

// Both ends of a TCP connection over the loopback, closed with it: the
// accepted end reads, the connecting end writes.
[[nodiscard]] inline std::array<int, 2> tcp_connection() {
    const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    require(listening >= 0, "cannot make a TCP socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    auto* const generic = reinterpret_cast<sockaddr*>(&address);  // NOLINT(*-reinterpret-cast)
    require(::bind(listening, generic, size) == 0 && ::listen(listening, 1) == 0 &&
                ::getsockname(listening, generic, &size) == 0,
            "cannot listen on the loopback");
    const int writing = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    require(writing >= 0 && ::connect(writing, generic, size) == 0,
            "cannot connect over the loopback");
    const int reading = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    require(reading >= 0, "cannot accept a connection");
    static_cast<void>(::close(listening));
    return {reading, writing};
}
