#pragma once

// The fuzz input as text that fails where the fuzzer chooses, read through
// the tests' scripted stream, and the check that stops a run.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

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

// The script of a stream over the text: with a failure position below its
// size, the underlying read that reaches it fails once with EIO, and reads
// after that go on with the bytes from there, so that a reader that asks
// again gets something else than the end.
[[nodiscard]] inline std::vector<ScriptedStream::Chunk> script_of(const FailingText& text) {
    const char* const bytes = reinterpret_cast<const char*>(text.data);
    if (text.failure_at >= text.size) {
        return {ScriptedStream::text(std::string(bytes, text.size))};
    }
    return {
        ScriptedStream::text(std::string(bytes, text.failure_at)), ScriptedStream::failure(EIO),
        ScriptedStream::text(std::string(bytes + text.failure_at, text.size - text.failure_at))};
}
