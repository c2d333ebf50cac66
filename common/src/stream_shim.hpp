#pragma once

// The only platform-dependent code: the fastest way to take one character from
// a stream that only this thread reads, and to ask about its state.

#include <cstdio>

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

[[nodiscard]] inline bool has_ended_or_failed(std::FILE* stream) noexcept {
#if defined(__GLIBC__)
    return feof_unlocked(stream) != 0 || ferror_unlocked(stream) != 0;
#else
    return std::feof(stream) != 0 || std::ferror(stream) != 0;
#endif
}

[[nodiscard]] inline bool has_failed(std::FILE* stream) noexcept {
#if defined(__GLIBC__)
    return ferror_unlocked(stream) != 0;
#else
    return std::ferror(stream) != 0;
#endif
}

}  // namespace console::shim
