// Reads the fuzz input to its end, holding every read against the C
// library's "%d" on the same bytes where the number is within range, against
// the nearest Value where it is not, and against the reader's own promises.
// Where the fuzzer makes the stream fail, the failure must look like the end
// of the text there, with the errno kept.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "console/reader.hpp"
#include "fuzz_stream.hpp"

namespace {

using console::ReadResult;
using console::Value;

constexpr Value untouched = 0x5eed;
constexpr int read_limit = 64;

[[nodiscard]] long position(std::FILE* stream) {
    const long at = std::ftell(stream);
    require(at >= 0);
    return at;
}

[[nodiscard]] bool is_sign(char character) {
    return character == '+' || character == '-';
}

// The number a stored read consumed: its sign and digits, with the white
// space before it left out.
struct Token {
    bool negative = false;
    std::string_view digits;
};

[[nodiscard]] Token token_of(std::string_view consumed) {
    const std::size_t start = consumed.find_first_not_of(" \t\n\v\f\r");
    require(start != std::string_view::npos);
    Token token;
    std::string_view rest = consumed.substr(start);
    if (is_sign(rest.front())) {
        token.negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    require(!rest.empty() && rest.find_first_not_of("0123456789") == std::string_view::npos);
    token.digits = rest;
    return token;
}

[[nodiscard]] bool in_range(const Token& token) {
    std::string_view digits = token.digits;
    const std::size_t first_significant = digits.find_first_not_of('0');
    digits = first_significant == std::string_view::npos ? std::string_view{}
                                                         : digits.substr(first_significant);
    const std::string_view limit = token.negative ? "2147483648" : "2147483647";
    return digits.size() < limit.size() || (digits.size() == limit.size() && digits <= limit);
}

}  // namespace

// The first byte of the fuzz input chooses the size of the stream's buffer,
// the next two where the reads fail, if they do; the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t buffer_size = 1U + data[0] % 32U;
    const std::optional<FailingText> text = failing_text(data + 1, size - 1);
    if (!text) {
        return 0;
    }
    const bool fails = text->failure_at < text->size;
    const FuzzStream ours{*text, buffer_size};
    // What the reads may see: the text up to the failure.
    const std::size_t size_seen = std::min(text->size, text->failure_at);
    const std::string_view input{reinterpret_cast<const char*>(text->data), size_seen};
    const FuzzStream theirs{text->data, size_seen};
    console::ValueReader reader{ours.get()};
    bool compare_with_library = true;
    ReadResult previous = ReadResult::stored;
    long previous_start = -1;

    for (int read = 0; read < read_limit; ++read) {
        const long before = position(ours.get());
        Value our_value = untouched;
        const ReadResult result = reader.read(our_value);
        const long after = position(ours.get());

        require(after >= before && static_cast<std::size_t>(after) <= size_seen);
        require(result == ReadResult::stored || our_value == untouched);
        if (previous == ReadResult::ended) {
            require(result == ReadResult::ended && after == before);
        }
        if (previous == ReadResult::blocked && previous_start == before) {
            // The previous read consumed nothing, so this one meets the same character.
            require(result == ReadResult::blocked && after == before);
        }

        const Token token = result == ReadResult::stored
                                ? token_of(input.substr(static_cast<std::size_t>(before),
                                                        static_cast<std::size_t>(after - before)))
                                : Token{};
        if (result == ReadResult::stored && !in_range(token)) {
            require(our_value == (token.negative ? console::lowest_value : console::highest_value));
            compare_with_library = false;  // the C library's value is undefined from here on
        }
        if (compare_with_library) {
            int their_value = untouched;
            // The C library is what the reader is held against.
            const int their_result =
                std::fscanf(theirs.get(), "%d", &their_value);  // NOLINT(cert-err34-c)
            const bool sign_at_end = result == ReadResult::ended && their_result == 0 &&
                                     static_cast<std::size_t>(after) == size_seen &&
                                     size_seen > 0 && is_sign(input.back());
            require(sign_at_end || static_cast<int>(result) == their_result);
            require(our_value == their_value);
            require(position(theirs.get()) == after);
        }

        if (result == ReadResult::ended || (result == ReadResult::blocked && after == before)) {
            if (previous == result && previous_start == before) {
                // Stuck for good, and that has been seen twice. Only the end
                // can have met the failure.
                require(reader.error_number() == (fails && result == ReadResult::ended ? EIO : 0));
                return 0;
            }
        }
        previous = result;
        previous_start = before;
    }
    return 0;
}
