#pragma once

// Inputs that cover every rule of the number format, each with what every
// read of it returns, stores and leaves unread.

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

#include "console/reader.hpp"

struct ReaderStep {
    console::ReadResult result;
    console::Value value;   // what a stored read stores; ignored otherwise
    std::string_view rest;  // the input left unread after the read
};

// The reads of one case, kept in place: the table allocates nothing, so that
// it also serves where no C++ runtime library is linked.
class ReaderSteps {
  public:
    static constexpr std::size_t capacity = 6;

    // Made as the program is compiled: a case with no read, or with more
    // than capacity, does not compile.
    consteval ReaderSteps(std::initializer_list<ReaderStep> steps) noexcept  // NOLINT(*-explicit-*)
        : count_{steps.size()} {
        if (steps.size() == 0 || steps.size() > capacity) {
            a_case_makes_one_to_six_reads();
        }
        std::copy(steps.begin(), steps.end(), steps_.begin());
    }

    [[nodiscard]] constexpr std::size_t size() const noexcept { return count_; }
    [[nodiscard]] constexpr const ReaderStep& operator[](std::size_t index) const noexcept {
        return steps_[index];
    }
    [[nodiscard]] constexpr const ReaderStep& back() const noexcept { return steps_[count_ - 1]; }
    [[nodiscard]] constexpr const ReaderStep* begin() const noexcept { return steps_.data(); }
    [[nodiscard]] constexpr const ReaderStep* end() const noexcept {
        return steps_.data() + count_;
    }

  private:
    void a_case_makes_one_to_six_reads();  // never defined, and not constexpr

    std::array<ReaderStep, capacity> steps_{};
    std::size_t count_;
};

struct ReaderCase {
    const char* name;
    std::string_view input;
    ReaderSteps steps;
};

[[nodiscard]] std::span<const ReaderCase> reader_cases();
