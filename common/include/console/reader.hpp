#pragma once

#include <cstdint>
#include <cstdio>

#include "console/value.hpp"

namespace console {

// The outcome of one read; the numbers are those of a "%d" conversion.
enum class ReadResult : int {
    ended = -1,   // the input ended or failed before a digit was taken
    blocked = 0,  // a character that starts no number stands next
    stored = 1,   // a Value was stored
};

// Reads decimal Values from a C stream, one number per call, the way a "%d"
// conversion does, except that it never leaves a number undefined:
// - white space is exactly space, \t, \n, \v, \f and \r, whatever the locale;
// - a number outside the range of Value stores the nearest Value, and all of
//   its digits are consumed;
// - a sign at the very end of the input reports the end, not a block;
// - once the input has ended or failed, no later read touches the stream.
// At most one character is put back with ungetc, so whatever follows the last
// read stays unread in the stream for whoever reads it next.
// Only one thread may read the stream while a reader is in use: the reader
// takes characters without the stream's lock, and on the GNU C library it
// scans the stream's buffer in place.
class ValueReader {
  public:
    explicit ValueReader(std::FILE* stream) noexcept : stream_{stream} {}

    // Stores into destination only when the result is ReadResult::stored.
    // Callers that only need the Value may ignore the result: a read that
    // stores nothing leaves destination as it was.
    ReadResult read(Value& destination) noexcept;

    // The errno of the first read from the stream that failed, 0 if none did.
    [[nodiscard]] int error_number() const noexcept { return error_number_; }

  private:
    [[nodiscard]] int next_char() noexcept;
    [[nodiscard]] int skip_white_space() noexcept;
    // Takes the digits after the first and leaves the character after them
    // unread; returns the magnitude they spell, or limit if that is less.
    [[nodiscard]] std::uint32_t take_digits(int first_digit, std::uint32_t limit) noexcept;
    void put_back(int character) noexcept;

    std::FILE* stream_;
    int error_number_ = 0;
};

}  // namespace console
