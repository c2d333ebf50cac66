/*
 * Formats three Values as decimal lines in one fixed buffer on the stack, then hands the output
 * the whole text in a single write.
 */
#include "console/report_writer.hpp"

#include <array>
#include <charconv>
#include <cstddef>
#include <string_view>

namespace console {
namespace {

// "-2147483648" and a line end.
constexpr std::size_t longest_line = 12;

class LineText {
  public:
    void append(Value value) noexcept {
        const auto result = std::to_chars(next_, text_.data() + text_.size(), value);
        next_ = result.ptr;
        *next_++ = '\n';
    }

    [[nodiscard]] std::string_view view() const noexcept {
        return {text_.data(), static_cast<std::size_t>(next_ - text_.data())};
    }

  private:
    // Room for three longest lines, 36 characters in all; append checks no bounds, so call it at
    // most three times.
    std::array<char, 3 * longest_line> text_{};
    char* next_ = text_.data();
};

}  // namespace

void ReportWriter::write_lines(Value first, Value second, Value third) noexcept {
    LineText text;
    text.append(first);
    text.append(second);
    text.append(third);
    output_.write(text.view());
}

}  // namespace console
