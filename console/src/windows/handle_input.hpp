#pragma once

// What every kind of handle input shares: the handle, its calls, and the
// end of the input at the first Ctrl-Z.

#include <cerrno>
#include <cstddef>
#include <span>

#include "console/input.hpp"
#include "windows/windows_calls.hpp"

namespace console {

// As in the C runtime's text mode, the first Ctrl-Z ends the input: it and
// everything after it stay unread for the next reader, as far as the kind
// of handle allows. The text mode also drops a carriage return right before
// a line feed; to the reader both are white space, so keeping it changes
// no read, and what is left for the next reader stays byte for byte as it
// was.
inline constexpr unsigned char ctrl_z = 0x1A;

// An input read from a handle through the calls of a table, each look
// landing in storage lent for as long as the input lives.
class HandleInput : public Input {
  protected:
    HandleInput(Handle handle, std::span<unsigned char> storage, const WindowsCalls& table) noexcept
        : handle_{handle}, calls_{table}, landing_{storage.first(look_capacity)} {}
    ~HandleInput() = default;

    [[nodiscard]] Handle handle() const noexcept { return handle_; }
    [[nodiscard]] const Calls& calls() const noexcept { return calls_; }
    // Where each look puts what it finds.
    [[nodiscard]] std::span<unsigned char> landing() const noexcept { return landing_; }

    // Reads up to size bytes and shows them up to a Ctrl-Z; nothing at the
    // end of the stream, at a Ctrl-Z first, or where the read failed, which
    // is noted. A pipe whose writer has gone has ended.
    [[nodiscard]] std::span<const unsigned char> read_up_to_ctrl_z(std::size_t size) noexcept;

    // The first count bytes of the landing, found by the last look, shown up
    // to a Ctrl-Z.
    [[nodiscard]] std::span<const unsigned char> up_to_ctrl_z(std::size_t count) noexcept;

    // After a call that failed with the error: true to make it again; false
    // with the failure noted, but where a pipe's writer has gone (EPIPE),
    // which ends the input with nothing to tell.
    [[nodiscard]] bool may_retry(int error) noexcept {
        const AfterFailure after = wait_to_retry(calls_, error);
        if (!after.retry && after.error != EPIPE) {
            note_failure(after.error);
        }
        return after.retry;
    }

    // What the last look found, and how much of it was shown.
    [[nodiscard]] std::size_t looked_count() const noexcept { return looked_count_; }
    [[nodiscard]] std::size_t shown_count() const noexcept { return shown_count_; }
    // Whether the last look found a Ctrl-Z, where the input ends.
    [[nodiscard]] bool at_ctrl_z() const noexcept { return at_ctrl_z_; }

    void forget_looks() noexcept { looked_count_ = shown_count_ = 0; }

    // Whether the input has ended at the Ctrl-Z that the last look found;
    // the looks are forgotten then.
    [[nodiscard]] bool ended_at_ctrl_z() noexcept {
        if (!at_ctrl_z_) {
            return false;
        }
        forget_looks();
        return true;
    }
    // A Ctrl-Z left with the rest, for a later look to find again.
    void forget_ctrl_z() noexcept { at_ctrl_z_ = false; }

  private:
    Handle handle_;
    Calls calls_;
    std::span<unsigned char> landing_;
    std::size_t looked_count_ = 0;
    std::size_t shown_count_ = 0;
    bool at_ctrl_z_ = false;
};

}  // namespace console
