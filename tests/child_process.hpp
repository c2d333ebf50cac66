#pragma once

// Runs a program as a child process with chosen standard streams, and
// collects what it writes and how it ends.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "descriptor_sources.hpp"

// What one of the child's standard descriptors is.
struct Stream {
    enum class Kind { descriptor, closed, path };
    Kind kind = Kind::closed;
    int descriptor = -1;  // Kind::descriptor: this process's descriptor to hand over
    std::string path;     // Kind::path: opened in the child
    int flags = 0;        // Kind::path: open flags

    static Stream from(int descriptor) { return {Kind::descriptor, descriptor, {}, 0}; }
    static Stream closed_stream() { return {}; }
    static Stream opened(std::string path, int flags) {
        return {Kind::path, -1, std::move(path), flags};
    }
};

struct Spawn {
    std::vector<std::string> command;  // the program's path, then its arguments
    Stream input;
    Stream output;
    Stream error;
    bool sigpipe_ignored = false;  // otherwise the child gets the default action
};

// Starts the child; the descriptors handed over stay open here too.
[[nodiscard]] pid_t spawn(const Spawn& spawn);

// Waits for the child and returns its wait status.
[[nodiscard]] int wait_for(pid_t child);

// Why no pseudo-terminal can be opened here, as in a build chroot without
// /dev/pts; empty where one can. A test that needs one skips with it.
[[nodiscard]] std::string why_no_pseudo_terminal();

// A pseudo-terminal whose ends close with it: the terminal end, which a
// user's terminal would hold, and the program end, to hand to a child as a
// standard descriptor. Neither reaches a child unless handed over.
class PseudoTerminal {
  public:
    PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    PseudoTerminal(PseudoTerminal&&) = delete;
    PseudoTerminal& operator=(PseudoTerminal&&) = delete;
    ~PseudoTerminal();

    [[nodiscard]] int terminal_end() const noexcept { return terminal_; }
    [[nodiscard]] int program_end() const noexcept { return program_; }
    // Closing the terminal end hangs the terminal up.
    void close_terminal_end() noexcept;
    void close_program_end() noexcept;

  private:
    int terminal_ = -1;
    int program_ = -1;
};

struct Outcome {
    std::string output;
    std::string error;
    int wait_status = 0;

    [[nodiscard]] bool exited() const;
    [[nodiscard]] int exit_status() const;  // -1 unless it exited
    [[nodiscard]] int signal() const;       // 0 unless a signal ended it
};

// How run() sets up the child. An input or output left empty is a pipe:
// fed with the input text, or captured.
struct RunOptions {
    std::optional<Stream> input{};
    std::optional<Stream> output{};
    bool sigpipe_ignored = false;
};

// Runs the command to its end, feeding it the text on standard input, and
// returns what it wrote and how it ended.
[[nodiscard]] Outcome run(const std::vector<std::string>& command, std::string_view input,
                          const RunOptions& options = {});

// Reads from the descriptor for up to the given time, returning what came.
[[nodiscard]] std::string read_for(int descriptor, std::chrono::milliseconds time);

// Readies this process to start children and write into their pipes:
// descriptors 0, 1 and 2 open, so that no pipe made here lands on them (the
// test runner may be started with them closed), and SIGPIPE ignored, since
// a child may be gone. Each child that is started readies it first.
void ready_for_children();
