#pragma once

// Windows only: reading a handle directly, with what the C runtime's text
// mode does to input done here.

#include <cstddef>
#include <span>

#include "console/input.hpp"
#include "windows/windows_calls.hpp"

namespace console {

enum class HandleKind : unsigned char {
    file,          // read ahead; the file pointer is set back over what was not used
    pipe,          // looked at without taking; only what the reads used is taken
    byte_by_byte,  // a pipe that cannot be looked at: read a byte at a time
    other,         // a console or a device: read as it delivers
};

[[nodiscard]] HandleKind kind_of(Handle handle,
                                 const WindowsCalls& calls = windows_calls()) noexcept;

// Reads a handle through storage that the caller lends it for as long as
// the input lives. As in the C runtime's text mode, the first Ctrl-Z ends
// the input: it and everything after it stay unread for the next reader,
// as far as the kind of handle allows. The text mode also drops a carriage
// return right before a line feed; to the reader both are white space, so
// keeping it changes no read, and what is left for the next reader stays
// byte for byte as it was.
class HandleInput : public Input {
  public:
    static constexpr unsigned char ctrl_z = 0x1A;

    HandleInput(Handle handle, HandleKind kind, std::span<unsigned char> storage,
                const WindowsCalls& calls = windows_calls()) noexcept
        : handle_{handle},
          kind_{kind},
          calls_{calls},
          window_{storage.first(window_size)},
          peeked_{storage.subspan(window_size, window_size)} {}
    ~HandleInput() = default;

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override;
    void leave(std::size_t used, std::size_t unused) noexcept override;

    [[nodiscard]] std::span<const unsigned char> look_in_pipe() noexcept;
    [[nodiscard]] std::span<const unsigned char> read_ahead(std::size_t size) noexcept;
    [[nodiscard]] std::span<const unsigned char> up_to_ctrl_z(std::size_t count) noexcept;
    [[nodiscard]] bool take_from_pipe(std::size_t count) noexcept;
    void give_back(std::size_t count) noexcept;

    Handle handle_;
    HandleKind kind_;
    const WindowsCalls& calls_;
    std::span<unsigned char> window_;
    std::span<unsigned char> peeked_;  // what a pipe holds before a take, against what was shown
    std::size_t looked_count_ = 0;     // what the last look found: read from a file, or in a pipe
    std::size_t shown_count_ = 0;      // of that, what was shown: up to a Ctrl-Z
    bool at_ctrl_z_ = false;           // the last look found a Ctrl-Z, where the input ends
};

}  // namespace console
