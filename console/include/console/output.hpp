#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "console/first_failure.hpp"

namespace console {

// Where the Report goes. The text is held back and handed to the stream at
// the close, so that the whole Report goes in as few writes as the stream
// takes, and no other writer to the same pipe can split it. The first
// failure, of a write or of the close, is kept; later writes are still
// made. Each kind of stream only writes what is handed over and closes.
class Output {
  public:
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    Output(Output&&) = delete;
    Output& operator=(Output&&) = delete;

    // Holds the text back, each "\n" as the stream's line end; whatever no
    // longer fits is handed over first.
    void write(std::string_view text) noexcept;

    // Hands over what is held back and closes the stream. No write may
    // follow.
    void close() noexcept;

    // Of a write or of the close.
    [[nodiscard]] int error_number() const noexcept { return failure_.error_number(); }

    // Room for a whole Report: three lines of at most 13 bytes.
    static constexpr std::size_t held_size = 64;

  protected:
    explicit Output(std::string_view line_end = "\n") noexcept : line_end_{line_end} {}
    ~Output() = default;

    // Writes all of text, or notes why it could not.
    virtual void hand_over(std::string_view text) noexcept = 0;
    // Closes the stream, noting a failure that only the close reports.
    virtual void close_stream() noexcept = 0;

    void note_failure(int error_number) noexcept { failure_.note(error_number); }

  private:
    void flush() noexcept;

    std::string_view line_end_;
    std::array<char, held_size> held_{};
    std::size_t held_count_ = 0;
    FirstFailure failure_;
};

}  // namespace console
