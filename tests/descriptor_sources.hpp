#pragma once

// Bytes behind a descriptor of each kind that the input reads differently:
// a file, a pipe and a stream socket, whose writing side has finished.

#include <string>
#include <string_view>
#include <vector>

#include "console/descriptor_input.hpp"

class DescriptorSource {
  public:
    // kind is InputKind::seekable, pipe, byte_by_byte (a pipe, too) or
    // stream_socket; a pipe or socket holds at most 64 KiB.
    DescriptorSource(console::InputKind kind, std::string_view bytes);
    DescriptorSource(const DescriptorSource&) = delete;
    DescriptorSource& operator=(const DescriptorSource&) = delete;
    DescriptorSource(DescriptorSource&&) = delete;
    DescriptorSource& operator=(DescriptorSource&&) = delete;
    ~DescriptorSource();

    [[nodiscard]] int descriptor() const noexcept { return read_end_; }

    // Reads what is left, as the next reader of the stream would.
    [[nodiscard]] std::string rest() const;

  private:
    int read_end_ = -1;
};

[[nodiscard]] const char* name_of(console::InputKind kind) noexcept;

// Writes all the bytes, or throws.
void write_all(int descriptor, std::string_view bytes);

// Reads until the end of the input, as its next reader would.
[[nodiscard]] std::string read_to_end(int descriptor);

// Storage for a descriptor input, made before the input that uses it.
struct InputStorage {
    std::vector<unsigned char> storage =
        std::vector<unsigned char>(console::DescriptorInput::storage_size);
};

// A descriptor input with storage of its own.
class TestInput : private InputStorage, public console::DescriptorInput {
  public:
    TestInput(int descriptor, console::InputKind kind,
              const console::SystemCalls& calls = console::system_calls())
        : DescriptorInput{descriptor, kind, storage, calls} {}
};
