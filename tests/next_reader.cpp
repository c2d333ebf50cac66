/*
 * Starts child writers and wraps commands in shell steps, so that a test can hand one stream to
 * several runs and then check what is left in it. A writer's exit status is collected only after
 * the remainder has been read. The command wrappers put a shell in front of the words and end in
 * exec, so the program inherits the shell's closed descriptors and limits.
 */
#include "next_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "descriptor_text.hpp"
#include "test_streams.hpp"

[[nodiscard]] pid_t feed_from_a_child(int write_end, std::string_view text,
                                      std::chrono::milliseconds delay) {
    const MemoryStream file{text};
    // A delay of 300ms becomes "sleep 0.300000", and no delay "sleep 0.000000".
    const std::string pause = "sleep " + std::to_string(static_cast<double>(delay.count()) / 1000);
    const pid_t child = spawn({{"/bin/sh", "-c", pause + "; exec cat"},
                               Stream::from(fileno(file.get())),
                               Stream::from(write_end),
                               Stream::from(STDERR_FILENO)});
    // While this copy stayed open, a reader would never see the end of the stream.
    static_cast<void>(::close(write_end));
    return child;
}

[[nodiscard]] pid_t fed_by_a_child(int write_end, std::string_view text) {
    return feed_from_a_child(write_end, text);
}

[[nodiscard]] std::string rest_of(DescriptorSource& stream) {
    // Reading comes first: a writer blocked on a full pipe could not finish until it is drained.
    std::string text = read_to_end(stream.descriptor());
    EXPECT_EQ(stream.wait_for_writer(), 0) << "the writer failed";
    return text;
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool built_with_sanitizers = true;
#else
constexpr bool built_with_sanitizers = false;
#endif

}  // namespace

[[nodiscard]] std::string_view others_under_the_descriptor_limit() {
    if (!built::launcher.empty()) {
        return "the emulator's own descriptors count against the limit";
    }
    if (built_with_sanitizers) {
        return "the sanitizers' own descriptors count against the limit";
    }
    return "";
}

[[nodiscard]] std::vector<std::string> after_shell_steps(const std::string& steps,
                                                         std::vector<std::string> words) {
    const std::string closed_above_standard = "3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-";
    // The "sh" becomes $0 and the words "$@", so none is split again; a failed step keeps the
    // program from starting.
    words.insert(words.begin(),
                 {"/bin/sh", "-c",
                  "exec " + closed_above_standard + " && " + steps + " && exec \"$@\"", "sh"});
    return words;
}

[[nodiscard]] std::vector<std::string> with_descriptor_limit(int limit,
                                                             std::vector<std::string> words) {
    // A limit of 4 allows descriptors 0 to 3, one beyond the standard three.
    return after_shell_steps("ulimit -n " + std::to_string(limit), std::move(words));
}

[[nodiscard]] std::string read_error_line(const Program& program, int error_number) {
    return error_line(program, "read", error_number);
}

std::size_t fill_pipe(int write_end) {
    EXPECT_EQ(::fcntl(write_end, F_SETFL, O_NONBLOCK), 0);
    const std::string filler(4096, '.');
    std::size_t filled = 0;
    // The full pipe ends the loop with -1; a later call here could overwrite the errno that
    // callers check.
    for (ssize_t count = 0; (count = ::write(write_end, filler.data(), filler.size())) > 0;) {
        filled += static_cast<std::size_t>(count);
    }
    return filled;
}

void write_file(const std::string& path, std::string_view text) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) {
        throw std::runtime_error("cannot make " + path);
    }
    write_all(file, text);
    static_cast<void>(::close(file));
}

std::string name_of_program(const testing::TestParamInfo<Program>& info) {
    return std::string{info.param.name};
}
