#pragma once

#include <cstddef>
#include <cstdio>
#include <span>

#include "console/first_failure.hpp"

namespace console {

// What a reader will use of bytes that it has not yet seen: the first
// bytes_needed of them. An input whose stream can be looked at without
// taking asks it, to take those bytes before the reader sees them.
class Demand {
  public:
    [[nodiscard]] virtual std::size_t bytes_needed(
        std::span<const unsigned char> bytes) const noexcept = 0;

  protected:
    Demand() = default;
    Demand(const Demand&) = default;
    Demand& operator=(const Demand&) = default;
    Demand(Demand&&) = default;
    Demand& operator=(Demand&&) = default;
    ~Demand() = default;
};

// A stream of input bytes as a reader sees it: a window of bytes looked at
// and not yet used, which the reader may scan in place, and a way to look
// further. What the reader has not used can be left for whoever reads the
// same stream next, as far as the kind of stream allows.
//
// The contract between the reader and each kind of stream, stated here
// once:
// - The reader's verbs: it scans window() and says what it used of it
//   (use, use_one, put_back), and ends a run of reads with leave_rest.
// - The stream's verbs, in this order: look() finds the bytes past all
//   looked at before and returns those to show, having given up first what
//   the reader will use, where it looks without taking; leave(used, unused)
//   gives back, at leave_rest, what the reader did not use of the bytes
//   shown last. Each kind of stream is one class that implements the two.
// - A new look means that the reader used every byte shown so far: a
//   stream that looks without taking takes them then.
// - A Demand says, at each look, how many of the bytes found the reads will
//   use. bytes_needed must be exact: a stream may take those bytes before
//   the reader sees them, and none goes back. Where the reads then use
//   fewer, as where a reader leaves before its last read, the bytes taken
//   and not used are gone from the stream. That is told as EBUSY, as a race
//   with another reader is: either way, bytes of the stream went elsewhere
//   than into this program's reads, and the remedy is the same, one reader
//   of the stream at a time.
// - The input is done for good once a look finds the end or fails: every
//   later use_one gives EOF without touching the stream again. Its error is
//   the first failure's.
class Input {
  public:
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    Input(Input&&) = delete;
    Input& operator=(Input&&) = delete;

    // What a pipe holds by default, and so the most that one look at it can
    // see; each kind of stream on either system looks at most this many
    // bytes at a time.
    static constexpr std::size_t look_capacity = 65536;
    // The storage that a stream's input is lent: room for a look, and as
    // much again for what the stream needs beside it.
    static constexpr std::size_t storage_size = 2 * look_capacity;

    [[nodiscard]] std::span<const unsigned char> window() const noexcept { return {next_, end_}; }

    // Uses the first count bytes of the window.
    void use(std::size_t count) noexcept { next_ += count; }

    // Uses the next byte, looking further when the window is empty; EOF
    // once the input has ended or failed.
    [[nodiscard]] int use_one() noexcept {
        if (next_ == end_ && !look_further()) {
            return EOF;
        }
        return *next_++;
    }

    // Gives back the byte that the last use_one returned.
    void put_back() noexcept { --next_; }

    [[nodiscard]] bool has_ended() const noexcept { return ended_; }

    [[nodiscard]] int error_number() const noexcept { return failure_.error_number(); }

    // Leaves the window, unused, for the next reader of the stream; a
    // later use_one looks again.
    void leave_rest() noexcept;

    // What the reader will use of each look, until it says no more with
    // nullptr. Without it, an input takes what the reader used only when
    // it looks further or leaves the rest.
    void set_demand(const Demand* demand) noexcept { demand_ = demand; }

  protected:
    Input() = default;
    ~Input() = default;

    // Looks further into the stream, past everything looked at before, and
    // returns the bytes to show, which a stream that looks without taking
    // gives up first as far as the reader will use them; they may be other
    // than those looked at, where another reader took some in between.
    // Nothing once the stream has ended or failed.
    [[nodiscard]] virtual std::span<const unsigned char> look() noexcept = 0;

    // The stream's part in leave_rest: of the bytes that the last look
    // showed, the reader used the first used bytes and left the unused rest.
    virtual void leave(std::size_t used, std::size_t unused) noexcept = 0;

    // How many of the bytes the reader will use; 0 where it does not say.
    [[nodiscard]] std::size_t bytes_needed(std::span<const unsigned char> bytes) const noexcept {
        return demand_ != nullptr ? demand_->bytes_needed(bytes) : 0;
    }

    void note_failure(int error_number) noexcept { failure_.note(error_number); }

  private:
    [[nodiscard]] bool look_further() noexcept;

    const Demand* demand_ = nullptr;
    const unsigned char* shown_ = nullptr;  // where the bytes shown last began
    const unsigned char* next_ = nullptr;
    const unsigned char* end_ = nullptr;
    bool ended_ = false;
    FirstFailure failure_;
};

}  // namespace console
