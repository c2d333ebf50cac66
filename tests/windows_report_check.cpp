// Runs one program on every case of the shared table, with standard input,
// output and error in files, and compares the bytes it wrote. Built for
// platforms whose text mode ends lines with a carriage return and a line
// feed, where each "\n" of a Report arrives as "\r\n"; it adds the cases that
// only such a text mode has.
//
//   windows_report_check ranksort|rankscan PROGRAM

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "report_cases.hpp"
#include "test_texts.hpp"

namespace {

// What the text mode of Windows does to the input: Ctrl-Z ends it, and a
// carriage return, alone or before a line feed, is white space.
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

[[nodiscard]] std::string read_file(const std::string& path) {
    std::ifstream file{path, std::ios::binary};
    return {std::istreambuf_iterator<char>{file}, std::istreambuf_iterator<char>{}};
}

void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream file{path, std::ios::binary | std::ios::trunc};
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file handle that a child process inherits, closed when it goes.
class InheritedFile {
  public:
    InheritedFile(const std::string& path, DWORD access, DWORD disposition) {
        SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
        handle_ = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    InheritedFile(const InheritedFile&) = delete;
    InheritedFile& operator=(const InheritedFile&) = delete;
    ~InheritedFile() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    [[nodiscard]] HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

struct Outcome {
    std::optional<DWORD> status;  // empty if the program could not be started
    DWORD start_error = 0;
};

// Starts the program with the three files as its standard streams and waits
// for it.
[[nodiscard]] Outcome run_once(const std::string& program, const std::string& input,
                               const std::string& output, const std::string& error) {
    const InheritedFile input_file{input, GENERIC_READ, OPEN_EXISTING};
    const InheritedFile output_file{output, GENERIC_WRITE, CREATE_ALWAYS};
    const InheritedFile error_file{error, GENERIC_WRITE, CREATE_ALWAYS};
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input_file.get();
    startup.hStdOutput = output_file.get();
    startup.hStdError = error_file.get();
    std::string command_line = '"' + program + '"';
    PROCESS_INFORMATION process{};
    if (CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       nullptr, &startup, &process) == FALSE) {
        return {std::nullopt, GetLastError()};
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    const bool known = GetExitCodeProcess(process.hProcess, &status) != FALSE;
    const DWORD status_error = known ? 0 : GetLastError();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return known ? Outcome{status} : Outcome{std::nullopt, status_error};
}

// Under Wine, starting a process now and then fails, most often while a new
// prefix is still settling. A start that failed ran none of the program, so
// trying again cannot hide a fault of the program's own.
[[nodiscard]] std::optional<DWORD> run(const std::string& program, const std::string& input,
                                       const std::string& output, const std::string& error) {
    constexpr int attempts = 3;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (attempt > 1) {
            Sleep(1000);
        }
        const Outcome outcome = run_once(program, input, output, error);
        if (outcome.status) {
            return outcome.status;
        }
        std::cout << "could not run " << program << " (Windows error " << outcome.start_error
                  << "), attempt " << attempt << " of " << attempts << '\n';
    }
    return std::nullopt;
}

// Returns whether the program wrote exactly the expected Report, with status
// 0 and nothing on standard error.
[[nodiscard]] bool check(const std::string& program, const std::string& name,
                         const ReportCase& report_case, std::string_view expected) {
    const std::string input = name + "-input.txt";
    const std::string output = name + "-output.txt";
    const std::string error = name + "-error.txt";
    write_file(input, report_case.input);
    const auto status = run(program, input, output, error);
    const std::string written = read_file(output);
    const std::string complaint = read_file(error);
    const std::string wanted = with_crlf(expected);
    const bool passed = status == 0U && written == wanted && complaint.empty();
    if (!passed) {
        std::cout << name << ' ' << report_case.name << ": status "
                  << (status ? std::to_string(*status) : std::string{"none"}) << ", wrote "
                  << std::quoted(written) << ", wanted " << std::quoted(wanted)
                  << ", standard error " << std::quoted(complaint) << '\n';
    }
    return passed;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    if (arguments.size() != 3 || (arguments[1] != "ranksort" && arguments[1] != "rankscan")) {
        std::cerr << "usage: windows_report_check ranksort|rankscan PROGRAM\n";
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
