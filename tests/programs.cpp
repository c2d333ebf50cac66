#include "programs.hpp"

#include <string>
#include <vector>

#include "child_process.hpp"

std::string error_text(int error_number) {
    std::vector<std::string> words{built::launcher.begin(), built::launcher.end()};
    words.emplace_back(built::error_text_path);
    words.push_back(std::to_string(error_number));
    return run(words, "").output;
}
