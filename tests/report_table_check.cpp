// Runs one program on every case of the shared table through the platform's
// command interpreter, with standard input and output in files, and compares
// the bytes it wrote. Built for platforms whose text streams end lines with
// a carriage return and a line feed, where each "\n" of a Report arrives as
// "\r\n"; it adds the cases that only such text streams have.
//
//   report_table_check ranksort|rankscan PROGRAM

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "report_cases.hpp"

namespace {

// What the runtime's text streams do to the input, which is not the
// programs' doing: Ctrl-Z ends the input, and a carriage return before a line
// feed goes. A lone carriage return is kept here, and is white space.
constexpr std::array text_stream_cases{
    ReportCase{"crlf_line_ends", "5\r\n-2\r\n17\r\n8\r\n8\r\n0\r\n3\r\n99\r\n-40\r\n1\r\n",
               "99\n17\n8\n", "99\n17\n8\n"},
    ReportCase{"ctrl_z_ends_the_input",
               "4\x1a"
               "9 100 200",
               "4\n-2147483648\n-2147483648\n", "4\n0\n0\n"},
    ReportCase{"ctrl_z_after_a_sign",
               "4 9 -\x1a"
               "5",
               "9\n4\n-2147483648\n", "9\n4\n0\n"},
    ReportCase{"lone_carriage_return_is_white_space", "1\r2 3", "3\n2\n1\n", "3\n2\n1\n"},
};

[[nodiscard]] std::string with_crlf(std::string_view text) {
    std::string converted;
    for (const char character : text) {
        if (character == '\n') {
            converted += '\r';
        }
        converted += character;
    }
    return converted;
}

[[nodiscard]] std::string read_file(const std::string& path) {
    std::ifstream file{path, std::ios::binary};
    return {std::istreambuf_iterator<char>{file}, std::istreambuf_iterator<char>{}};
}

void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream file{path, std::ios::binary | std::ios::trunc};
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Returns whether the program wrote exactly the expected Report, with status
// 0 and nothing on standard error.
[[nodiscard]] bool check(const std::string& program, const std::string& name,
                         const ReportCase& report_case, std::string_view expected) {
    const std::string input = name + "-input.txt";
    const std::string output = name + "-output.txt";
    const std::string error = name + "-error.txt";
    write_file(input, report_case.input);
    const std::string command = program + " <" + input + " >" + output + " 2>" + error;
    const int status = std::system(command.c_str());
    const std::string written = read_file(output);
    const std::string complaint = read_file(error);
    const std::string wanted = with_crlf(expected);
    const bool passed = status == 0 && written == wanted && complaint.empty();
    if (!passed) {
        std::cout << name << ' ' << report_case.name << ": status " << status << ", wrote "
                  << std::quoted(written) << ", wanted " << std::quoted(wanted)
                  << ", standard error " << std::quoted(complaint) << '\n';
    }
    return passed;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    if (arguments.size() != 3 || (arguments[1] != "ranksort" && arguments[1] != "rankscan")) {
        std::cerr << "usage: report_table_check ranksort|rankscan PROGRAM\n";
        return 2;
    }
    const std::string& name = arguments[1];
    const auto report = name == "ranksort" ? &ReportCase::ranksort : &ReportCase::rankscan;

    const auto count_failures = [&](const auto& cases) {
        return std::count_if(cases.begin(), cases.end(), [&](const ReportCase& report_case) {
            return !check(arguments[2], name, report_case, report_case.*report);
        });
    };
    const auto failed = count_failures(report_cases) + count_failures(text_stream_cases);
    const auto total = static_cast<std::ptrdiff_t>(report_cases.size() + text_stream_cases.size());
    std::cout << total - failed << " passed, " << failed << " failed\n";
    return failed == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
