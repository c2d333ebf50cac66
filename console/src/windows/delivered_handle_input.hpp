#pragma once

// Handles read as they deliver: a console, a device, a pipe that cannot be
// looked at.

#include <cstddef>
#include <span>

#include "windows/handle_stream.hpp"

namespace console {

// What was read is gone from the stream: a console's line is the reader's
// whole, but a pipe's bytes are not. Past a Ctrl-Z the input has ended.
template <std::size_t read_size>
class DeliveredHandleInput final : public HandleStream {
  public:
    DeliveredHandleInput(Handle handle, std::span<unsigned char> storage,
                         const WindowsCalls& calls) noexcept
        : HandleStream{handle, storage, calls} {}

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override {
        if (at_ctrl_z()) {
            forget_looks();
            return {};
        }
        return read_up_to_ctrl_z(read_size);
    }
    void leave(std::size_t /*used*/, std::size_t /*unused*/) noexcept override { forget_looks(); }
};

// A console or a device: a window per read, as it delivers.
using DeviceHandleInput = DeliveredHandleInput<Input::window_size>;

// A pipe that cannot be looked at: a byte per read, so that the reads take
// no more than the byte that ended the last number.
using ByteHandleInput = DeliveredHandleInput<1>;

}  // namespace console
