#pragma once

// An input over bytes in memory, read as a file is: each look hands out the
// next window of bytes, and leave_rest sets the position back to right
// after what the reader took.

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

#include "console/input.hpp"

class MemoryInput final : public console::Input {
  public:
    // A window of one byte makes the reader take every byte one at a time,
    // as it does from a C stream; a window of the whole input lets it scan
    // white space and digits in place.
    MemoryInput(std::string_view bytes, std::size_t look_capacity) noexcept
        : bytes_{bytes}, window_size_{look_capacity} {}
    MemoryInput(const MemoryInput&) = delete;
    MemoryInput& operator=(const MemoryInput&) = delete;
    MemoryInput(MemoryInput&&) = delete;
    MemoryInput& operator=(MemoryInput&&) = delete;
    ~MemoryInput() = default;

    // How much of the input the reader has taken, once it left the rest.
    [[nodiscard]] std::size_t position() const noexcept { return position_; }

    // For a reader told its reads: the looks whose use differed from what
    // the reader said it would use of them.
    [[nodiscard]] int misjudged() const noexcept { return misjudged_; }

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override {
        used(looked_);  // a new look means the last one was used up
        looked_ = std::min(window_size_, bytes_.size() - position_);
        const auto* const start = reinterpret_cast<const unsigned char*>(bytes_.data());
        const std::span<const unsigned char> looked{start + position_, looked_};
        needed_ = looked.empty() ? 0 : bytes_needed(looked);
        return looked;
    }

    void leave(std::size_t used_bytes, std::size_t /*unused*/) noexcept override {
        used(used_bytes);
        looked_ = 0;
    }

    void used(std::size_t count) noexcept {
        position_ += count;
        misjudged_ += static_cast<int>(count != needed_);
        needed_ = 0;
    }

    std::string_view bytes_;
    std::size_t window_size_;
    std::size_t position_ = 0;
    std::size_t looked_ = 0;  // the size of the last look, not yet counted as taken
    std::size_t needed_ = 0;  // what the reader said it would use of it
    int misjudged_ = 0;
};
