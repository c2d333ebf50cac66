#pragma once

// C streams for tests: one over fixed bytes, and one whose system-level reads
// follow a script of data and failures.

#include <sys/types.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct StreamCloser {
    void operator()(std::FILE* stream) const noexcept { static_cast<void>(std::fclose(stream)); }
};
using StreamHandle = std::unique_ptr<std::FILE, StreamCloser>;

// A read-only stream over a copy of the given bytes, NULs included.
class MemoryStream {
  public:
    explicit MemoryStream(std::string_view bytes) : bytes_{bytes}, stream_{std::tmpfile()} {
        if (!stream_ ||
            std::fwrite(bytes_.data(), 1, bytes_.size(), stream_.get()) != bytes_.size() ||
            std::fseek(stream_.get(), 0, SEEK_SET) != 0) {
            throw std::runtime_error("cannot make a temporary stream");
        }
    }

    [[nodiscard]] std::FILE* get() const noexcept { return stream_.get(); }

    // The bytes that the next read of the stream would see, counting a
    // character put back with ungetc as unread.
    [[nodiscard]] std::string_view unread() const {
        const long position = std::ftell(stream_.get());
        if (position < 0) {
            throw std::runtime_error("ftell failed");
        }
        return std::string_view{bytes_}.substr(static_cast<std::size_t>(position));
    }

  private:
    std::string bytes_;
    StreamHandle stream_;
};

// A stream whose underlying reads deliver each chunk of a script in turn: a
// piece of text, or a failure with an errno. After the script, it reports the
// end of the input.
class ScriptedStream {
  public:
    struct Chunk {
        std::string text;
        int error_number = 0;
    };
    static Chunk text(std::string value) { return Chunk{std::move(value), 0}; }
    static Chunk failure(int error_number) { return Chunk{{}, error_number}; }

    explicit ScriptedStream(std::vector<Chunk> script) : script_{std::move(script)} {
        const cookie_io_functions_t functions{&ScriptedStream::read, nullptr, nullptr, nullptr};
        stream_.reset(fopencookie(this, "r", functions));
        if (!stream_) {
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
        const Chunk& chunk = self.script_[self.next_++];
        if (chunk.error_number != 0) {
            errno = chunk.error_number;
            return -1;
        }
        const std::size_t length = std::min(size, chunk.text.size());
        std::copy_n(chunk.text.data(), length, buffer);
        return static_cast<ssize_t>(length);
    }

    std::vector<Chunk> script_;
    std::size_t next_ = 0;
    int calls_ = 0;
    StreamHandle stream_;  // last, so that it closes before the script goes
};

// An unbuffered stream whose underlying writes fail with the errno chosen
// last, or take and drop everything while none is chosen.
class FailingSink {
  public:
    FailingSink() {
        const cookie_io_functions_t functions{nullptr, &FailingSink::write, nullptr, nullptr};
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

    int error_number_ = 0;
    StreamHandle stream_;  // last, so that it closes before the rest goes
};
