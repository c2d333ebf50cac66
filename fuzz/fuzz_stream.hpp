#pragma once

// The fuzz input as a read-only C stream.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

struct StreamCloser {
    void operator()(std::FILE* stream) const noexcept { static_cast<void>(std::fclose(stream)); }
};
using FuzzStream = std::unique_ptr<std::FILE, StreamCloser>;

// fmemopen does not write through a stream opened for reading, so the
// fuzzer's bytes stay as they are.
[[nodiscard]] inline FuzzStream open_fuzz_stream(const std::uint8_t* data, std::size_t size) {
    static std::uint8_t empty = 0;
    void* bytes = size == 0 ? &empty : const_cast<std::uint8_t*>(data);
    FuzzStream stream{fmemopen(bytes, size, "r")};
    if (!stream) {
        std::abort();
    }
    return stream;
}

// Stops the run with the fuzzer's crash report when a property fails.
inline void require(bool property) {
    if (!property) {
        std::abort();
    }
}
