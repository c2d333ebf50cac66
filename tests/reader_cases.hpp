#pragma once

// Inputs that cover every rule of the number format, each with what every
// read of it returns, stores and leaves unread.

#include <ostream>
#include <string_view>
#include <vector>

#include "console/reader.hpp"

struct ReaderStep {
    console::ReadResult result;
    console::Value value;   // what a stored read stores; ignored otherwise
    std::string_view rest;  // the input left unread after the read
};

struct ReaderCase {
    const char* name;
    std::string_view input;
    std::vector<ReaderStep> steps;
};

inline void PrintTo(const ReaderCase& reader_case, std::ostream* out) {
    *out << reader_case.name;
}

[[nodiscard]] const std::vector<ReaderCase>& reader_cases();
