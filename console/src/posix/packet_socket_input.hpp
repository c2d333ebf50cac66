#pragma once

// A socket that keeps the bounds of packets: datagrams, sequenced packets.

#include <cstddef>
#include <span>

#include "posix/descriptor_stream.hpp"
#include "posix/peek_offset.hpp"

namespace console {

// Each packet is the reader's whole, however large. A packet is looked at
// before it is taken, since a receive cuts one that is larger than the
// window. One that fits is then taken whole at once: what is taken is what
// the reader is shown, even where another reader took the packet looked at
// in between. A larger one is shown a window at a time, looked at each
// time past what was shown into scratch storage, and taken once the reader
// is past it. Where another reader took it in between, or it is too large
// to look through, that is told.
class PacketSocketInput final : public DescriptorStream {
  public:
    // How many windows' worth of a packet can be looked past to show the
    // next window of it: 16 MiB, beyond any socket's default buffer.
    static constexpr std::size_t most_packet_windows = 256;

    // The storage holds a window, then scratch of a window's size.
    PacketSocketInput(int descriptor, std::span<unsigned char> storage,
                      const SystemCalls& calls) noexcept
        : DescriptorStream{descriptor, storage, calls},
          scratch_{storage.subspan(window_size, window_size)},
          peek_offset_{descriptor, calls} {}

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override;
    void leave(std::size_t used, std::size_t unused) noexcept override;

    [[nodiscard]] std::span<const unsigned char> look_at_packet() noexcept;
    [[nodiscard]] std::span<const unsigned char> look_further_in_packet() noexcept;
    [[nodiscard]] bool take_packet() noexcept;
    void restore_peek_offset() noexcept { static_cast<void>(went_through(peek_offset_.restore())); }

    std::span<unsigned char> scratch_;  // where a look past what was shown puts what it passes
    PeekOffset peek_offset_;
    std::size_t packet_size_ = 0;   // a packet larger than the window, looked at and not taken
    std::size_t packet_shown_ = 0;  // how much of it the reader was shown
};

}  // namespace console
