#include "console/reader.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace console {
namespace {

// The byte classes of the number format, in byte arithmetic, one form for
// everything that scans: the reads, which test a byte or EOF (-1, which no
// class holds), and the scans of whole blocks below, which the compiler
// makes on many bytes at a time.
[[nodiscard]] constexpr bool in_range(int character, unsigned char first,
                                      unsigned char count) noexcept {
    return static_cast<unsigned char>(character - first) < count;
}

[[nodiscard]] constexpr bool is_digit(int character) noexcept {
    return in_range(character, '0', 10);
}

// Tab, line feed, vertical tab, form feed and carriage return are 9 to 13.
[[nodiscard]] constexpr bool is_white_space(int character) noexcept {
    return character == ' ' || in_range(character, '\t', 5);
}

[[nodiscard]] constexpr bool is_sign(int character) noexcept {
    return character == '+' || character == '-';
}

static_assert(!is_digit(EOF) && !is_white_space(EOF) && !is_sign(EOF));

constexpr std::size_t block_size = 64;

template <bool (*passes)(int) noexcept>
[[nodiscard]] bool all_pass(std::span<const unsigned char, block_size> block) noexcept {
    unsigned char failures = 0;
    for (const unsigned char byte : block) {
        failures |= static_cast<unsigned char>(!passes(byte));
    }
    return failures == 0;
}

// Where the run of bytes that pass, from from on, ends. A short run, as
// between numbers, ends within the first block, which is tested a byte at
// a time; a longer one goes on a block at a time, with no branch per byte.
template <bool (*passes)(int) noexcept>
[[nodiscard]] std::size_t end_of_run(std::span<const unsigned char> bytes,
                                     std::size_t from) noexcept {
    const auto first_block = bytes.subspan(from, std::min(bytes.size() - from, block_size));
    const auto stop = std::find_if_not(first_block.begin(), first_block.end(), passes);
    from += static_cast<std::size_t>(stop - first_block.begin());
    if (stop != first_block.end()) {
        return from;
    }
    while (bytes.size() - from >= block_size &&
           all_pass<passes>(bytes.subspan(from).first<block_size>())) {
        from += block_size;
    }
    const auto run = bytes.subspan(from);
    return from +
           static_cast<std::size_t>(std::find_if_not(run.begin(), run.end(), passes) - run.begin());
}

// What numbers and the white space between them are made of.
[[nodiscard]] constexpr bool is_number_character(int character) noexcept {
    return is_digit(character) || is_white_space(character) || is_sign(character);
}

// The magnitudes are kept unsigned so that the most negative Value, whose
// magnitude no Value can hold, needs no special case.
constexpr std::uint32_t highest_magnitude = static_cast<std::uint32_t>(highest_value);
constexpr std::uint32_t lowest_magnitude = highest_magnitude + 1U;

// Appends one decimal digit, sticking at limit once the number passes it.
// The first test settles almost every digit: below limit / 10, no digit can
// carry the number past limit.
[[nodiscard]] constexpr std::uint32_t append_digit(std::uint32_t magnitude, int digit_character,
                                                   std::uint32_t limit) noexcept {
    const auto digit = static_cast<std::uint32_t>(digit_character - '0');
    if (magnitude < limit / 10U) {
        return magnitude * 10U + digit;
    }
    if (magnitude == limit / 10U && digit <= limit % 10U) {
        return magnitude * 10U + digit;
    }
    return limit;
}

[[nodiscard]] constexpr Value signed_value(std::uint32_t magnitude, bool negative) noexcept {
    const auto wide = static_cast<std::int64_t>(magnitude);
    return static_cast<Value>(negative ? -wide : wide);
}

}  // namespace

ReadResult ValueReader::read(Value& destination) noexcept {
    const ReadResult result = read_number(destination);
    reads_left_ -= reads_left_ != 0 ? 1U : 0U;
    place_ = Place::before_number;
    return result;
}

// The number format's steps: white space, a sign, digits. bytes_needed
// walks the same steps over one look, with the same byte classes and the
// same scan of long runs; it stays a walk of its own because it only
// counts, within the bytes looked at, where these steps use bytes one by
// one across the ends of the window and work out the Value. A change of
// the format changes both.
ReadResult ValueReader::read_number(Value& destination) noexcept {
    if (input_.has_ended()) {
        return ReadResult::ended;
    }
    int character = skip_white_space();
    if (character == EOF) {
        return ReadResult::ended;
    }
    const bool negative = character == '-';
    if (is_sign(character)) {
        place_ = Place::after_sign;
        character = input_.use_one();
        if (character == EOF) {
            return ReadResult::ended;
        }
    }
    if (!is_digit(character)) {
        put_back(character);
        return ReadResult::blocked;
    }
    const std::uint32_t magnitude =
        read_digits(character, negative ? lowest_magnitude : highest_magnitude);
    destination = signed_value(magnitude, negative);
    return ReadResult::stored;
}

// Long runs of white space and digits are scanned in the input's window;
// use_one is needed only where the window runs out. The white space is
// scanned a byte at a time, not with end_of_run: between numbers it is
// mostly one byte, and end_of_run's setup made a million numbers read 10%
// slower.
int ValueReader::skip_white_space() noexcept {
    for (;;) {
        const auto bytes = input_.window();
        const auto stop = std::find_if_not(bytes.begin(), bytes.end(), is_white_space);
        input_.use(static_cast<std::size_t>(stop - bytes.begin()));
        const int character = input_.use_one();
        if (!is_white_space(character)) {
            return character;
        }
    }
}

std::uint32_t ValueReader::read_digits(int first_digit, std::uint32_t limit) noexcept {
    place_ = Place::in_digits;
    std::uint32_t magnitude = append_digit(0, first_digit, limit);
    for (;;) {
        const auto bytes = input_.window();
        auto next = bytes.begin();
        for (; next != bytes.end() && is_digit(*next) && magnitude != limit; ++next) {
            magnitude = append_digit(magnitude, *next, limit);
        }
        if (magnitude == limit) {
            // No further digit can change a number that has reached the limit.
            next = bytes.begin() + static_cast<std::ptrdiff_t>(end_of_run<is_digit>(
                                       bytes, static_cast<std::size_t>(next - bytes.begin())));
        }
        input_.use(static_cast<std::size_t>(next - bytes.begin()));
        if (next != bytes.end()) {
            return magnitude;  // the byte after the digits is still in the window, unused
        }
        const int character = input_.use_one();
        if (!is_digit(character)) {
            put_back(character);
            return magnitude;
        }
        magnitude = append_digit(magnitude, character, limit);
    }
}

// The reads left, run over the bytes from where the one under way stands,
// end at the character after their last number, or at a character that no
// read can use, which blocks every read after it.
// These are read_number's steps, counted: a change of the format changes
// both.
std::size_t ValueReader::bytes_needed(std::span<const unsigned char> bytes) const noexcept {
    std::size_t reads = reads_left_;
    if (reads > bytes.size()) {
        // Every read after the first uses at least one byte, so not all of
        // them end here: only a character that blocks can stop them.
        return static_cast<std::size_t>(
            std::find_if_not(bytes.begin(), bytes.end(), is_number_character) - bytes.begin());
    }
    Place place = place_;
    std::size_t next = 0;
    while (reads != 0 && next != bytes.size()) {
        const int character = bytes[next];
        if (is_digit(character)) {
            place = Place::in_digits;
            next = end_of_run<is_digit>(bytes, next);
        } else if (place != Place::before_number) {
            // The read ends here, on a number or on a sign alone, and the
            // next read starts at this character.
            --reads;
            place = Place::before_number;
        } else if (is_white_space(character)) {
            next = end_of_run<is_white_space>(bytes, next);
        } else if (is_sign(character)) {
            place = Place::after_sign;
            ++next;
        } else {
            break;
        }
    }
    return next;
}

void ValueReader::put_back(int character) noexcept {
    if (character != EOF) {
        input_.put_back();
    }
}

}  // namespace console
