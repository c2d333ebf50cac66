#pragma once

// A C stream over fixed bytes, on every platform.

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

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
