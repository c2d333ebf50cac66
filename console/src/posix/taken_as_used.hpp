#pragma once

// The take-and-compare that pipes and stream sockets share.

#include <sys/types.h>

#include <cstddef>
#include <span>

#include "posix/descriptor_input.hpp"

namespace console {

// A stream that is looked at without taking, and from which only what the
// reader uses is taken. Served a Demand, the input takes what the reader
// will use before the reader sees it, so that what the reader counts are
// bytes that it took itself: where another reader took some of what this
// one looked at, this one reads on from what it did take.
//
// Each take is held against what was looked at: another reader may have
// taken some in between, and then the bytes counted are not the bytes
// taken, which is told as EBUSY. No take waits (splice with
// SPLICE_F_NONBLOCK, recv with MSG_DONTWAIT), so the take comes first and
// leaves no gap between the comparison and the bytes taken.
//
// Each kind built on it gives the calls below, which only this base makes.
class TakenAsUsed : public DescriptorInput {
  protected:
    // The storage holds a landing for the looks, then one for the takes.
    TakenAsUsed(int descriptor, std::span<unsigned char> storage, const SystemCalls& table) noexcept
        : DescriptorInput{descriptor, storage, table},
          taken_copy_{storage.subspan(look_capacity, look_capacity)} {}
    ~TakenAsUsed() = default;

  private:
    // Every byte shown before was used: those the reader was not known to
    // need are taken first.
    [[nodiscard]] std::span<const unsigned char> look() noexcept final;
    void leave(std::size_t used, std::size_t unused) noexcept final;

    // Looks past what was taken, without taking, into the landing: the
    // bytes found; none at the end or where the peek failed, which is noted.
    [[nodiscard]] virtual std::span<const unsigned char> peek() noexcept = 0;
    // Takes what the stream holds at once, up to size, without waiting.
    [[nodiscard]] virtual Outcome<ssize_t> take_some(unsigned char* into,
                                                     std::size_t size) noexcept = 0;
    // Follows the takes of each look, and the leave: what a kind sets aside
    // for a look goes back here.
    virtual void after_takes() noexcept {}

    // The bytes to show of those looked at, the reader's need taken first;
    // none, to look again, where another reader took them all.
    [[nodiscard]] std::span<const unsigned char> claim(
        std::span<const unsigned char> looked) noexcept;
    [[nodiscard]] bool take_looked(std::size_t from, std::size_t to) noexcept;
    [[nodiscard]] bool taken_match_looked(std::size_t from, std::size_t taken,
                                          std::size_t count) const noexcept;
    [[nodiscard]] std::size_t take_into_copy(std::size_t count) noexcept;

    std::span<unsigned char> taken_copy_;  // what a take took, to hold against what was looked at
    std::size_t shown_count_ = 0;          // bytes shown to the reader since the last look
    std::size_t taken_count_ = 0;          // how many of them the stream has given up
};

}  // namespace console
