#pragma once

// Bytes behind a descriptor of each kind that the input reads differently:
// a file, a pipe, a FIFO, a stream socket and a sequenced-packet socket,
// which takes the bytes as one packet. Plain code, as the memory stream is.

#include <sys/types.h>

#include <array>
#include <string_view>
#include <utility>

#include "posix/descriptor_input_room.hpp"

// What holds the bytes. A FIFO is read as a pipe is.
enum class Holder { file, pipe, fifo, stream_socket, packet_socket };

[[nodiscard]] const char* name_of(Holder holder) noexcept;

// Each kind of input that the tests read through, listed once: the
// reader's checks under GoogleTest and in the musl runner, and the fuzz
// target, take their kinds from here.
struct TestedKind {
    console::InputKind kind;
    const char* name;
    Holder holder;  // what holds the bytes
    bool packets;   // read a packet at a time, which the reader takes whole
};

inline constexpr std::array tested_kinds{
    TestedKind{console::InputKind::pipe, "pipe", Holder::pipe, false},
    TestedKind{console::InputKind::stream_socket, "stream socket", Holder::stream_socket, false},
    TestedKind{console::InputKind::file, "file", Holder::file, false},
    TestedKind{console::InputKind::byte_by_byte, "pipe, byte by byte", Holder::pipe, false},
    TestedKind{console::InputKind::packet_socket, "packet socket", Holder::packet_socket, true},
};

// Whether an input of this kind looks at what the stream holds without
// taking it, and takes only what the reads use.
[[nodiscard]] constexpr bool looks_without_taking(console::InputKind kind) noexcept {
    return kind == console::InputKind::pipe || kind == console::InputKind::stream_socket;
}

// The row of a kind that the table lists; any other ends the test program.
[[nodiscard]] const TestedKind& tested(console::InputKind kind) noexcept;

[[nodiscard]] inline const char* name_of(console::InputKind kind) noexcept {
    return tested(kind).name;
}

class DescriptorSource {
  public:
    // Writes the bytes into the write end and closes it, from this process
    // or from a child that it returns, to be waited for; 0 for none.
    using Writer = pid_t (*)(int write_end, std::string_view bytes);

    // Without a writer, the bytes go in now, and a pipe or socket holds at
    // most 1 MiB.
    DescriptorSource(Holder holder, std::string_view bytes, Writer writer = nullptr);
    DescriptorSource(console::InputKind kind, std::string_view bytes)
        : DescriptorSource{tested(kind).holder, bytes} {}
    DescriptorSource(const DescriptorSource&) = delete;
    DescriptorSource& operator=(const DescriptorSource&) = delete;
    DescriptorSource(DescriptorSource&&) = delete;
    DescriptorSource& operator=(DescriptorSource&&) = delete;
    // Reads what is left, so that a writer finishes, and waits for it.
    ~DescriptorSource();

    [[nodiscard]] int descriptor() const noexcept { return read_end_; }

    // Whether what is left, read as the next reader of the stream would,
    // is the expected text.
    [[nodiscard]] bool rest_is(std::string_view expected) const;

    // Waits for the writing child, if there is one still, and returns its
    // exit status; 0 without one.
    [[nodiscard]] int wait_for_writer();

  private:
    int read_end_ = -1;
    pid_t writer_ = 0;
};

// Opens /dev/null on each standard descriptor that is closed, so that no
// descriptor that a test makes lands there, where a child would take it
// for its own standard stream.
void take_closed_standard_descriptors() noexcept;

// Both ends of a new pipe, FIFO or socket pair of what holds the bytes; a
// file has none, and gets a pipe's. Their descriptors are none of the
// standard ones.
[[nodiscard]] std::array<int, 2> connected_ends(Holder holder);

// Both ends of a new Unix socket pair of this type (SOCK_STREAM,
// SOCK_DGRAM, SOCK_SEQPACKET).
[[nodiscard]] std::array<int, 2> socket_pair(int type);

// Both ends of a stream, closed with it; the first end reads.
class ConnectedEnds {
  public:
    explicit ConnectedEnds(std::array<int, 2> ends) noexcept : ends_{ends} {}
    explicit ConnectedEnds(Holder holder) : ConnectedEnds{connected_ends(holder)} {}
    ConnectedEnds(const ConnectedEnds&) = delete;
    ConnectedEnds& operator=(const ConnectedEnds&) = delete;
    ConnectedEnds(ConnectedEnds&&) = delete;
    ConnectedEnds& operator=(ConnectedEnds&&) = delete;
    ~ConnectedEnds();

    [[nodiscard]] int read_end() const noexcept { return ends_[0]; }
    [[nodiscard]] int write_end() const noexcept { return ends_[1]; }

    void close_read_end() noexcept;
    void close_write_end() noexcept;

    // The write end, handed on to whoever closes it.
    [[nodiscard]] int hand_on_writer() noexcept { return std::exchange(ends_[1], -1); }

  private:
    std::array<int, 2> ends_;
};

// Writes all the bytes, or ends the test program.
void write_all(int descriptor, std::string_view bytes);

// Reads up to the next chunk, as the next reader would: a count, 0 at the end.
[[nodiscard]] ssize_t read_chunk(int descriptor, std::array<char, 4096>& chunk);

// Storage for a descriptor input, made before the input that uses it.
struct InputStorage {
    std::array<unsigned char, console::Input::storage_size> storage{};
};

// A descriptor input with storage of its own.
class TestInput : private InputStorage, public console::DescriptorInputRoom {
  public:
    TestInput(int descriptor, console::Placement placement,
              const console::SystemCalls& calls = console::system_calls())
        : DescriptorInputRoom{descriptor, std::move(placement), storage, calls} {}
    // A pipe is placed through the calls, which make its looking pipe.
    TestInput(int descriptor, console::InputKind kind,
              const console::SystemCalls& calls = console::system_calls())
        : TestInput{descriptor,
                    kind == console::InputKind::pipe ? console::pipe_placement(descriptor, calls)
                                                     : console::Placement{kind},
                    calls} {}
};
