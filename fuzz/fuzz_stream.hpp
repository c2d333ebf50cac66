#pragma once

// The fuzz input as a read-only C stream, and the check that stops a run.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Stops the run with the fuzzer's crash report when a property fails.
inline void require(bool property) {
    if (!property) {
        std::abort();
    }
}

class FuzzStream {
  public:
    static constexpr std::size_t default_buffer = 0;

    // A stream over the bytes. With a buffer size, the stream reads ahead that
    // many bytes at a time (1 is the smallest), so that numbers and white
    // space meet the end of the buffer at every possible place.
    FuzzStream(const std::uint8_t* data, std::size_t size,
               std::size_t buffer_size = default_buffer) {
        static std::uint8_t empty = 0;
        // fmemopen does not write through a stream opened for reading.
        void* bytes = size == 0 ? &empty : const_cast<std::uint8_t*>(data);
        stream_ = fmemopen(bytes, size, "r");
        require(stream_ != nullptr);
        if (buffer_size != default_buffer) {
            require(buffer_size <= buffer_.size());
            require(std::setvbuf(stream_, buffer_.data(), _IOFBF, buffer_size) == 0);
        }
    }
    FuzzStream(const FuzzStream&) = delete;
    FuzzStream& operator=(const FuzzStream&) = delete;
    FuzzStream(FuzzStream&&) = delete;
    FuzzStream& operator=(FuzzStream&&) = delete;
    ~FuzzStream() { static_cast<void>(std::fclose(stream_)); }

    [[nodiscard]] std::FILE* get() const noexcept { return stream_; }

  private:
    std::array<char, 64> buffer_{};
    std::FILE* stream_ = nullptr;
};
