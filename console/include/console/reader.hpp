#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "console/input.hpp"
#include "console/value.hpp"

namespace console {

// The outcome of one read; the numbers are those of a "%d" conversion.
enum class ReadResult : int {
    ended = -1,   // the input ended or failed before a digit was used
    blocked = 0,  // a character that starts no number stands next
    stored = 1,   // a Value was stored
};

// Reads decimal Values from an input, one number per call, the way a "%d"
// conversion does, except that it never leaves a number undefined:
// - white space is exactly space, \t, \n, \v, \f and \r, whatever the locale;
// - a number outside the range of Value stores the nearest Value, and all of
//   its digits are consumed;
// - a sign at the very end of the input reports the end, not a block;
// - once the input has ended or failed, no later read touches it.
// A read uses the bytes it consumes and puts back at most the one character
// after it, which leave_rest then leaves for whoever reads the stream next.
//
// A reader told how many reads it will make before it leaves the rest
// tells its input, at each look, how many of the bytes found those reads
// will use; the input can then take them from the stream before they are
// read. Left earlier, the rest is short of what was taken for the reads
// not made, and the input says so.
class ValueReader final : private Demand {
  public:
    explicit ValueReader(Input& input) noexcept : input_{input} {}
    ValueReader(Input& input, std::size_t read_count) noexcept
        : input_{input}, reads_left_{read_count} {
        input_.set_demand(this);
    }
    ~ValueReader() { input_.set_demand(nullptr); }

    ValueReader(const ValueReader&) = delete;
    ValueReader& operator=(const ValueReader&) = delete;
    ValueReader(ValueReader&&) = delete;
    ValueReader& operator=(ValueReader&&) = delete;

    // Stores into destination only when the result is ReadResult::stored.
    // Callers that only need the Value may ignore the result: a read that
    // stores nothing leaves destination as it was.
    ReadResult read(Value& destination) noexcept;

    // Leaves everything after the last read for the next reader of the
    // stream, as far as its kind allows. Reads may go on afterwards. A
    // program calls it before its first write, so that one killed while
    // writing still leaves the rest.
    void leave_rest() noexcept { input_.leave_rest(); }

    // The input's.
    [[nodiscard]] int error_number() const noexcept { return input_.error_number(); }

  private:
    // Where a read stands when its input looks further.
    enum class Place : unsigned char { before_number, after_sign, in_digits };

    [[nodiscard]] std::size_t bytes_needed(
        std::span<const unsigned char> bytes) const noexcept override;
    [[nodiscard]] ReadResult read_number(Value& destination) noexcept;
    [[nodiscard]] int skip_white_space() noexcept;
    // Uses the digits after the first and leaves the character after them
    // unread; returns the magnitude they spell, or limit if that is less.
    [[nodiscard]] std::uint32_t read_digits(int first_digit, std::uint32_t limit) noexcept;
    void put_back(int character) noexcept;

    Input& input_;
    std::size_t reads_left_ = 0;  // counting the one under way
    Place place_ = Place::before_number;
};

}  // namespace console
