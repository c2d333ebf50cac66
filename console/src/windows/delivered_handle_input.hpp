#pragma once

// Handles read as they deliver: a console, a pipe that cannot be looked at,
// another device or an unknown handle.

#include <cstddef>
#include <span>

#include "windows/handle_input.hpp"

namespace console {

// Each read gives what the handle delivers, up to read_size bytes, and what
// the reader does not use of it is gone. That is the reader's whole where
// the handle delivers a console's line or key; of any other handle,
// cannot_leave_because, the errno of why it could not be looked at, tells
// the loss, a Ctrl-Z read included. Past a Ctrl-Z the input has ended.
template <std::size_t read_size>
class DeliveredHandleInput final : public HandleInput {
  public:
    DeliveredHandleInput(Handle handle, std::span<unsigned char> storage, const WindowsCalls& table,
                         int cannot_leave_because = 0) noexcept
        : HandleInput{handle, storage, table}, cannot_leave_because_{cannot_leave_because} {}

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override {
        if (ended_at_ctrl_z()) {
            return {};
        }
        const std::span<const unsigned char> bytes = read_up_to_ctrl_z(read_size);
        if (at_ctrl_z() && looked_count() > shown_count() && cannot_leave_because_ != 0) {
            note_failure(cannot_leave_because_);  // the Ctrl-Z read, and gone
        }
        return bytes;
    }

    void leave(std::size_t /*used*/, std::size_t unused) noexcept override {
        if (unused != 0 && cannot_leave_because_ != 0) {
            note_failure(cannot_leave_because_);
        }
        forget_looks();
    }

    int cannot_leave_because_;
};

// A console in line mode: a line per read.
using LineConsoleInput = DeliveredHandleInput<Input::look_capacity>;

// A console out of line mode, a pipe that cannot be looked at, another
// device or an unknown handle: a byte per read, so that the reads take no
// more than the byte that ended the last number.
using ByteHandleInput = DeliveredHandleInput<1>;

}  // namespace console
