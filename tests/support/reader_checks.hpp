#pragma once

// The reader's checks, each written once as plain code that allocates
// nothing and needs no test framework: GoogleTest runs them where it can be
// built, and plain_reader_check where it cannot (musl). Each tells a check
// that does not hold to a log of the runner's.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "console/input.hpp"
#include "console/reader.hpp"
#include "reader_cases.hpp"

class CheckLog {
  public:
    // Counts a check, and tells one that does not hold: its subject, what
    // it checked, and the read that it came at.
    bool check(bool holds, std::string_view subject, const char* what, std::size_t read) {
        ++checks_;
        if (!holds) {
            failed(subject, what, read);
        }
        return holds;
    }

    // How many checks were made.
    [[nodiscard]] int checks() const noexcept { return checks_; }

  protected:
    CheckLog() = default;
    CheckLog(const CheckLog&) = default;
    CheckLog& operator=(const CheckLog&) = default;
    CheckLog(CheckLog&&) = default;
    CheckLog& operator=(CheckLog&&) = default;
    ~CheckLog() = default;

  private:
    virtual void failed(std::string_view subject, const char* what, std::size_t read) = 0;

    int checks_ = 0;
};

// What a read that stores nothing leaves in its destination.
inline constexpr console::Value untouched = 424242;

// Whether the next read returns and stores what the step says.
[[nodiscard]] bool reads_as_stepped(console::ValueReader& reader, const ReaderStep& step);

// A reader told how many reads it makes, or not, in place.
class ReaderTold {
  public:
    ReaderTold(console::Input& input, bool told_the_reads, std::size_t read_count) {
        if (told_the_reads) {
            reader_.emplace(input, read_count);
        } else {
            reader_.emplace(input);
        }
    }
    [[nodiscard]] console::ValueReader& operator*() noexcept { return *reader_; }
    [[nodiscard]] console::ValueReader* operator->() noexcept { return &*reader_; }

  private:
    std::optional<console::ValueReader> reader_;
};

// The case read by read through a C stream, the rest left and checked after
// every read: leaving it and reading on must change nothing.
void check_reads_from_a_stream(const ReaderCase& reader_case, CheckLog& log);

// The case read by a reader told its reads, through looks of a few bytes
// each, so that they start at every place in it (in white space right
// after a read, right after a sign, right after a digit): what the reader
// says it will use of each look is what its reads then use. An input that
// takes those bytes before the reader sees them, as a pipe does, loses
// none and takes none too many only where the two are the same.
void check_what_the_reader_says_it_will_use(const ReaderCase& reader_case, CheckLog& log);

// The reader against the C library's own fscanf("%d") on two streams of the
// input, read by read, until it ends or a read blocks without consuming
// anything: the same results, Values and positions, but for the
// differences that scanf_reference lists. The input holds no number out of
// range, where the library's result is undefined.
void check_against_fscanf(std::string_view input, std::string_view subject, CheckLog& log);

// Every kind of place for a failure: inside white space, right after a
// sign, inside and after digits, and in front of a character that blocks.
inline constexpr std::array<std::string_view, 2> failure_texts{" -12  +345\t6\n", "7-8 +\v- 90x"};

// How many reads a failed input is read for: more than its texts hold.
inline constexpr std::size_t reads_after_failure = 12;

// The source of an input that fails once, as the test placed the failure.
class FailingSource {
  public:
    // How many calls the source has had so far.
    [[nodiscard]] virtual int calls() const = 0;
    // Whether the failure has come, with EIO.
    [[nodiscard]] virtual bool failed() const = 0;
    // Where in the text the failure fell: the bytes the input had been shown.
    [[nodiscard]] virtual std::size_t bytes_before_failure() const = 0;

  protected:
    FailingSource() = default;
    FailingSource(const FailingSource&) = default;
    FailingSource& operator=(const FailingSource&) = default;
    FailingSource(FailingSource&&) = default;
    FailingSource& operator=(FailingSource&&) = default;
    ~FailingSource() = default;
};

// A failure is the end of the input where the bytes shown end: the reads of
// the input, by a reader told its reads or not, read as the text cut there
// does; from the end on, no read calls the source; and the errno of the
// failure is kept, also for a reader that comes later, which finds the end
// without a call.
void check_failure_ends_the_input(console::Input& input, bool told_the_reads, std::string_view text,
                                  const FailingSource& source, std::string_view subject,
                                  CheckLog& log);
