#pragma once

// The fuzz input as text that fails where the fuzzer chooses, read through
// the tests' failing stream, and the check that stops a run.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "cookie_streams.hpp"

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

// A stream over the text whose underlying read that reaches the failure
// position, if it lies within the text, fails with EIO; reads after that go
// on with the bytes from there, so that a reader that asks again gets
// something else than the end.
class FailingTextStream : public FailingStream {
  public:
    explicit FailingTextStream(const FailingText& text)
        : FailingStream{{reinterpret_cast<const char*>(text.data), text.size},
                        text.failure_at < text.size ? text.failure_at : SIZE_MAX} {}
};
