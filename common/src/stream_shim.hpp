#pragma once

// The only platform-dependent code: the fastest way to take characters from
// a stream that only this thread reads, and to ask about its state.

#include <cstddef>
#include <cstdio>
#include <span>

namespace console::shim {

[[nodiscard]] inline int get_char(std::FILE* stream) noexcept {
#if defined(_WIN32)
    return _getc_nolock(stream);
#elif defined(_POSIX_C_SOURCE) || defined(__unix__) || defined(__APPLE__)
    return getc_unlocked(stream);
#else
    return std::getc(stream);
#endif
}

// uClibc defines __GLIBC__ too, without the GNU C library's stream layout.
#if defined(__GLIBC__) && !defined(__UCLIBC__) && !defined(RANKS_PORTABLE_READER)

// The bytes the stream has read ahead and not yet handed out, which a loop
// can scan in place instead of taking them one call at a time. The GNU C
// library exposes its read-ahead window in the public FILE fields that its
// own getc_unlocked uses.
[[nodiscard]] inline std::span<const unsigned char> buffered_bytes(std::FILE* stream) noexcept {
    const auto* begin = reinterpret_cast<const unsigned char*>(stream->_IO_read_ptr);
    const auto* end = reinterpret_cast<const unsigned char*>(stream->_IO_read_end);
    return {begin, end};
}

// Hands out the first count bytes of buffered_bytes(stream).
inline void consume_buffered(std::FILE* stream, std::size_t count) noexcept {
    stream->_IO_read_ptr += count;
}

[[nodiscard]] inline bool has_ended_or_failed(std::FILE* stream) noexcept {
    return feof_unlocked(stream) != 0 || ferror_unlocked(stream) != 0;
}

[[nodiscard]] inline bool has_failed(std::FILE* stream) noexcept {
    return ferror_unlocked(stream) != 0;
}

#else

// Any other C library, or the GNU one built with RANKS_PORTABLE_READER: no
// window to scan, so every character goes through get_char.
[[nodiscard]] inline std::span<const unsigned char> buffered_bytes(std::FILE* stream) noexcept {
    static_cast<void>(stream);
    return {};
}

inline void consume_buffered(std::FILE* stream, std::size_t count) noexcept {
    static_cast<void>(stream);
    static_cast<void>(count);
}

[[nodiscard]] inline bool has_ended_or_failed(std::FILE* stream) noexcept {
    return std::feof(stream) != 0 || std::ferror(stream) != 0;
}

[[nodiscard]] inline bool has_failed(std::FILE* stream) noexcept {
    return std::ferror(stream) != 0;
}

#endif

}  // namespace console::shim
