/*
 * Gets the expected error line by running a helper program with the same launcher words in front,
 * and returns its output.
 */
#include "programs.hpp"

#include <string>
#include <vector>

#include "child_process.hpp"

std::string error_line(const Program& program, const char* what, int error_number) {
    std::vector<std::string> words{built::launcher.begin(), built::launcher.end()};
    words.emplace_back(built::error_line_path);
    words.emplace_back(program.name);
    words.emplace_back(what);
    words.push_back(std::to_string(error_number));
    return run(words, "").output;
}
