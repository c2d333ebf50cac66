#pragma once

// The fuzz input as a read-only C stream that may fail where the fuzzer
// chooses, and the check that stops a run.

#include <stdio.h>  // fopencookie, cookie_io_functions_t
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

// Stops the run with the fuzzer's crash report when a property fails.
inline void require(bool property) {
    if (!property) {
        std::abort();
    }
}

// The text of a fuzz input, and where the fuzzer wants its reads to fail: a
// position in the text, or at or past its end for no failure.
struct FailingText {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t failure_at;
};

// Reads the failure position from the first two bytes of the input; the rest
// is the text. None where the input is too short to hold them.
[[nodiscard]] inline std::optional<FailingText> failing_text(const std::uint8_t* data,
                                                             std::size_t size) {
    constexpr std::size_t header_size = 2;
    if (size < header_size) {
        return std::nullopt;
    }
    const std::size_t failure_at = data[0] | (std::size_t{data[1]} << 8U);
    return FailingText{data + header_size, size - header_size, failure_at};
}

class FuzzStream {
  public:
    // A stream over the text. With a failure position below its size, the
    // underlying read that reaches it fails once with EIO; reads after that
    // go on with the bytes from there, so that a reader that asks again gets
    // something else than the end.
    explicit FuzzStream(const FailingText& text)
        : data_{text.data}, size_{text.size}, failure_at_{text.failure_at} {
        const cookie_io_functions_t functions{&FuzzStream::read, nullptr, nullptr, nullptr};
        stream_ = fopencookie(this, "r", functions);
        require(stream_ != nullptr);
    }
    FuzzStream(const FuzzStream&) = delete;
    FuzzStream& operator=(const FuzzStream&) = delete;
    FuzzStream(FuzzStream&&) = delete;
    FuzzStream& operator=(FuzzStream&&) = delete;
    ~FuzzStream() { static_cast<void>(std::fclose(stream_)); }

    [[nodiscard]] std::FILE* get() const noexcept { return stream_; }

  private:
    static ssize_t read(void* cookie, char* buffer, std::size_t size) {
        auto& self = *static_cast<FuzzStream*>(cookie);
        const bool failure_ahead = !self.failed_ && self.failure_at_ < self.size_;
        if (failure_ahead && self.position_ == self.failure_at_) {
            self.failed_ = true;
            errno = EIO;
            return -1;
        }
        const std::size_t limit = failure_ahead ? self.failure_at_ : self.size_;
        const std::size_t count = std::min(size, limit - self.position_);
        std::memcpy(buffer, self.data_ + self.position_, count);
        self.position_ += count;
        return static_cast<ssize_t>(count);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t failure_at_;
    std::size_t position_ = 0;
    bool failed_ = false;
    std::FILE* stream_ = nullptr;
};
