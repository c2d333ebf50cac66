#pragma once

// The two programs under test, and how to start them.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "built_programs.hpp"
#include "report_cases.hpp"

struct Program {
    const char* name;
    std::string_view path;
    std::string_view ReportCase::*report;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    std::string_view report_of_nothing;  // when no read stores a Value
};

inline constexpr Program ranksort{"ranksort", built::ranksort_path, &ReportCase::ranksort,
                                  "-2147483648\n-2147483648\n-2147483648\n"};
inline constexpr Program rankscan{"rankscan", built::rankscan_path, &ReportCase::rankscan,
                                  "0\n0\n0\n"};

inline void PrintTo(const Program& program, std::ostream* out) {
    *out << program.name;
}

// The command that starts the program with these arguments: the program
// itself, or the emulator with the program.
[[nodiscard]] inline std::vector<std::string> command(
    const Program& program, const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> words{built::launcher.begin(), built::launcher.end()};
    words.emplace_back(program.path);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

// The line on standard error with which the program tells that its input
// ("read") or output ("write") failed with this errno, from the programs'
// own code built as they are.
[[nodiscard]] std::string error_line(const Program& program, const char* what, int error_number);
