#pragma once

// C streams whose system-level reads fail on cue, made
// with fopencookie, which the GNU C library and musl have. Plain code, as
// the memory stream is.

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "test_streams.hpp"

// A stream whose underlying reads deliver the text up to a byte, then fail
// with EIO, then with EBADF, then deliver the rest: a reader that ever asks
// again after the first failure sees something else than the end. A
// failure past the text's end never comes.
class FailingStream {
  public:
    // With a small buffer, failures fall both at a refill of a full buffer
    // and after a short read.
    FailingStream(std::string_view text, std::size_t failure_at, std::size_t buffer_size = BUFSIZ)
        : text_{text}, failure_at_{failure_at} {
        const cookie_io_functions_t functions{&FailingStream::read, nullptr, nullptr, nullptr};
        stream_ = fopencookie(this, "r", functions);
        if (stream_ == nullptr || std::setvbuf(stream_, nullptr, _IOFBF, buffer_size) != 0) {
            cannot_make("fopencookie failed");
        }
    }
    FailingStream(const FailingStream&) = delete;
    FailingStream& operator=(const FailingStream&) = delete;
    FailingStream(FailingStream&&) = delete;
    FailingStream& operator=(FailingStream&&) = delete;
    ~FailingStream() { static_cast<void>(std::fclose(stream_)); }

    [[nodiscard]] std::FILE* get() const noexcept { return stream_; }

    // How many underlying reads the stream has made.
    [[nodiscard]] int calls() const noexcept { return calls_; }

    // Whether a read has failed.
    [[nodiscard]] bool failed() const noexcept { return failures_ > 0; }

  private:
    static ssize_t read(void* cookie, char* buffer, std::size_t size) {
        auto& self = *static_cast<FailingStream*>(cookie);
        ++self.calls_;
        if (self.delivered_ == self.failure_at_ && self.failures_ < 2) {
            errno = self.failures_++ == 0 ? EIO : EBADF;
            return -1;
        }
        const std::size_t limit =
            self.failures_ < 2 ? std::min(self.failure_at_, self.text_.size()) : self.text_.size();
        const std::size_t length = std::min(size, limit - self.delivered_);
        std::memcpy(buffer, self.text_.data() + self.delivered_, length);
        self.delivered_ += length;
        return static_cast<ssize_t>(length);
    }

    std::string_view text_;
    std::size_t failure_at_;
    std::size_t delivered_ = 0;
    int failures_ = 0;
    int calls_ = 0;
    std::FILE* stream_ = nullptr;
};
