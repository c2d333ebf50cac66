#pragma once

// A C stream over fixed bytes, on every platform. Plain code: it allocates
// nothing and needs no C++ runtime, so that the checks of a C library that
// the test framework cannot be built against use it too.

#include <cstdio>
#include <cstdlib>
#include <string_view>

// Ends a test program that cannot make what its checks need: no check can
// tell anything then.
[[noreturn]] inline void cannot_make(const char* what) {
    std::perror(what);
    std::exit(2);
}

// Goes on where what a check needs was made, or else ends the test program.
inline void require(bool made, const char* what) {
    if (!made) {
        cannot_make(what);
    }
}

// A read-only stream over the bytes, NULs included, which it holds in a
// temporary file; they must outlive it.
class MemoryStream {
  public:
    explicit MemoryStream(std::string_view bytes) : bytes_{bytes}, stream_{std::tmpfile()} {
        if (stream_ == nullptr ||
            std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size() ||
            std::fseek(stream_, 0, SEEK_SET) != 0) {
            cannot_make("cannot make a temporary stream");
        }
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    MemoryStream(MemoryStream&&) = delete;
    MemoryStream& operator=(MemoryStream&&) = delete;
    ~MemoryStream() { static_cast<void>(std::fclose(stream_)); }

    [[nodiscard]] std::FILE* get() const noexcept { return stream_; }

    // The bytes that the next read of the stream would see, counting a
    // character put back with ungetc as unread.
    [[nodiscard]] std::string_view unread() const noexcept {
        const long position = std::ftell(stream_);
        if (position < 0 || static_cast<unsigned long>(position) > bytes_.size()) {
            return "(no such position)";
        }
        return bytes_.substr(static_cast<std::size_t>(position));
    }

  private:
    std::string_view bytes_;
    std::FILE* stream_;
};
