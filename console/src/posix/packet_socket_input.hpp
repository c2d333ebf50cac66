#pragma once

// A socket that keeps the bounds of packets: datagrams, sequenced packets.

#include <cstddef>
#include <span>

#include "posix/descriptor_input.hpp"
#include "posix/peek_offset.hpp"

namespace console {

// Each packet is the reader's whole, however large. A packet is looked at
// before it is taken, since a receive cuts one that is larger than the
// receive. One that fits is then taken whole at once: what is taken is what
// the reader is shown, even where another reader took the packet looked at
// in between. A larger one is shown a look at a time, peeked at each
// time past what was shown into scratch storage, and taken once the reader
// is past it. Where another reader took it in between, or it is too large
// to look through, that is told.
class PacketSocketInput final : public DescriptorInput {
  public:
    // How many looks' worth of a packet can be peeked past to show the
    // next look of it: 16 MiB, beyond any socket's default buffer.
    static constexpr std::size_t most_packet_looks = 256;

    // The storage holds the landing, then scratch of the same size.
    PacketSocketInput(int descriptor, std::span<unsigned char> storage,
                      const SystemCalls& table) noexcept
        : DescriptorInput{descriptor, storage, table},
          scratch_{storage.subspan(look_capacity, look_capacity)},
          peek_offset_{descriptor, table} {}

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override;
    void leave(std::size_t used, std::size_t unused) noexcept override;

    [[nodiscard]] std::span<const unsigned char> peek_at_packet() noexcept;
    [[nodiscard]] std::span<const unsigned char> peek_further_in_packet() noexcept;
    [[nodiscard]] bool take_packet() noexcept;
    void restore_peek_offset() noexcept { static_cast<void>(went_through(peek_offset_.restore())); }

    std::span<unsigned char> scratch_;  // where a look past what was shown puts what it passes
    PeekOffset peek_offset_;
    std::size_t packet_size_ = 0;   // a packet larger than a look, peeked at and not taken
    std::size_t packet_shown_ = 0;  // how much of it the reader was shown
};

}  // namespace console
