#pragma once

// The take-and-compare that pipes and stream sockets share.

#include <cstddef>
#include <span>

#include "posix/descriptor_stream.hpp"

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
// Stream, the kind itself, gives three calls: look_ahead() looks past what
// was taken without taking; take_some(into, size) takes what the stream
// holds at once, up to size; after_takes() follows the takes of a look.
template <typename Stream>
class TakenAsUsed : public DescriptorStream {
  protected:
    // The storage holds a window for the looks, then one for the takes.
    TakenAsUsed(int descriptor, std::span<unsigned char> storage, const SystemCalls& calls) noexcept
        : DescriptorStream{descriptor, storage, calls},
          taken_copy_{storage.subspan(window_size, window_size)} {}
    ~TakenAsUsed() = default;

  private:
    // Every byte shown before was used: those the reader was not known to
    // need are taken first.
    [[nodiscard]] std::span<const unsigned char> look() noexcept final;
    void leave(std::size_t used, std::size_t unused) noexcept final;

    // The bytes to show of those looked at, the reader's need taken first;
    // none, to look again, where another reader took them all.
    [[nodiscard]] std::span<const unsigned char> claim(
        std::span<const unsigned char> looked) noexcept;
    [[nodiscard]] bool take_looked(std::size_t from, std::size_t to) noexcept;
    [[nodiscard]] bool taken_match_looked(std::size_t from, std::size_t taken,
                                          std::size_t count) const noexcept;
    [[nodiscard]] std::size_t take_into_copy(std::size_t count) noexcept;

    [[nodiscard]] Stream& stream() noexcept { return static_cast<Stream&>(*this); }

    std::span<unsigned char> taken_copy_;  // what a take took, to hold against what was looked at
    std::size_t shown_count_ = 0;          // bytes shown to the reader since the last look
    std::size_t taken_count_ = 0;          // how many of them the stream has given up
};

}  // namespace console
