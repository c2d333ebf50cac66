#pragma once

// C streams whose system-level reads, writes and close follow the test's
// script, made with the GNU C library's fopencookie.

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "test_streams.hpp"

// A stream whose underlying reads deliver each chunk of a script in turn: a
// piece of text, as many reads as it takes, or a failure with an errno.
// After the script, it reports the end of the input.
class ScriptedStream {
  public:
    struct Chunk {
        std::string text;
        int error_number = 0;
    };
    static Chunk text(std::string value) { return Chunk{std::move(value), 0}; }
    static Chunk failure(int error_number) { return Chunk{{}, error_number}; }

    // With a buffer size, the stream reads ahead that many bytes at most.
    explicit ScriptedStream(std::vector<Chunk> script, std::size_t buffer_size = BUFSIZ)
        : script_{std::move(script)} {
        std::erase_if(script_, [](const Chunk& chunk) {
            return chunk.error_number == 0 && chunk.text.empty();  // an empty read is the end
        });
        const cookie_io_functions_t functions{&ScriptedStream::read, nullptr, nullptr, nullptr};
        stream_.reset(fopencookie(this, "r", functions));
        if (!stream_ || std::setvbuf(stream_.get(), nullptr, _IOFBF, buffer_size) != 0) {
            throw std::runtime_error("fopencookie failed");
        }
    }
    ScriptedStream(const ScriptedStream&) = delete;
    ScriptedStream& operator=(const ScriptedStream&) = delete;
    ScriptedStream(ScriptedStream&&) = delete;
    ScriptedStream& operator=(ScriptedStream&&) = delete;
    ~ScriptedStream() = default;

    [[nodiscard]] std::FILE* get() const noexcept { return stream_.get(); }

    // How many underlying reads the stream has made.
    [[nodiscard]] int calls() const noexcept { return calls_; }

  private:
    static ssize_t read(void* cookie, char* buffer, std::size_t size) {
        auto& self = *static_cast<ScriptedStream*>(cookie);
        ++self.calls_;
        if (self.next_ == self.script_.size()) {
            return 0;
        }
        const Chunk& chunk = self.script_[self.next_];
        if (chunk.error_number != 0) {
            ++self.next_;
            errno = chunk.error_number;
            return -1;
        }
        const std::size_t length = std::min(size, chunk.text.size() - self.taken_);
        std::copy_n(chunk.text.data() + self.taken_, length, buffer);
        self.taken_ += length;
        if (self.taken_ == chunk.text.size()) {
            ++self.next_;
            self.taken_ = 0;
        }
        return static_cast<ssize_t>(length);
    }

    std::vector<Chunk> script_;
    std::size_t next_ = 0;   // the chunk the next read delivers from
    std::size_t taken_ = 0;  // how much of its text earlier reads delivered
    int calls_ = 0;
    StreamHandle stream_;  // last, so that it closes before the script goes
};

// An unbuffered stream whose underlying writes fail with the errno chosen
// last, or take and drop everything while none is chosen; its close fails
// with the errno chosen for it, if any.
class FailingSink {
  public:
    FailingSink() {
        const cookie_io_functions_t functions{nullptr, &FailingSink::write, nullptr,
                                              &FailingSink::close};
        stream_.reset(fopencookie(this, "w", functions));
        if (!stream_ || std::setvbuf(stream_.get(), nullptr, _IONBF, 0) != 0) {
            throw std::runtime_error("fopencookie failed");
        }
    }
    FailingSink(const FailingSink&) = delete;
    FailingSink& operator=(const FailingSink&) = delete;
    FailingSink(FailingSink&&) = delete;
    FailingSink& operator=(FailingSink&&) = delete;
    ~FailingSink() = default;

    [[nodiscard]] std::FILE* get() const noexcept { return stream_.get(); }

    // Makes the writes from now on fail with this errno; 0 lets them succeed.
    void fail_with(int error_number) noexcept { error_number_ = error_number; }

    // Makes the close fail with this errno; 0 lets it succeed.
    void fail_close_with(int error_number) noexcept { close_error_number_ = error_number; }

    // For a test whose code under test closed the stream itself.
    void forget_closed_stream() noexcept { static_cast<void>(stream_.release()); }

  private:
    static ssize_t write(void* cookie, const char* buffer, std::size_t size) {
        static_cast<void>(buffer);
        const auto& self = *static_cast<FailingSink*>(cookie);
        if (self.error_number_ != 0) {
            errno = self.error_number_;
            return -1;
        }
        return static_cast<ssize_t>(size);
    }

    static int close(void* cookie) {
        const auto& self = *static_cast<FailingSink*>(cookie);
        if (self.close_error_number_ != 0) {
            errno = self.close_error_number_;
            return -1;
        }
        return 0;
    }

    int error_number_ = 0;
    int close_error_number_ = 0;
    StreamHandle stream_;  // last, so that it closes before the rest goes
};
