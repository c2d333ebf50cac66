/*
 * Starts child processes with chosen standard streams, feeds and drains them through pipes, and
 * reports how they ended. A run makes pipes for the streams its caller did not supply, spawns the
 * child, closes this process's copies of the child's ends, exchanges data until the outputs end,
 * and only then waits for the child. Spawning leaves SIGPIPE ignored in this whole process, so
 * writing to a child that has gone returns an error instead of killing the writer. Failures in
 * setting up, polling or waiting are thrown as std::runtime_error with the system's error text.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const std::string& what, int error_number) {
    throw std::runtime_error(what + ": " + std::strerror(error_number));
}

// For the posix_spawn family, which returns the error number itself rather than setting errno;
// calls that set errno go to fail directly.
void check(int result, const std::string& what) {
    if (result != 0) {
        fail(what, result);
    }
}

class FileActions {
  public:
    FileActions() { check(posix_spawn_file_actions_init(&actions_), "file actions"); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    FileActions(FileActions&&) = delete;
    FileActions& operator=(FileActions&&) = delete;
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }

    void set(int target, const Stream& stream) {
        switch (stream.kind) {
            case Stream::Kind::descriptor:
                check(posix_spawn_file_actions_adddup2(&actions_, stream.descriptor, target),
                      "dup2 action");
                break;
            case Stream::Kind::closed:
                check(posix_spawn_file_actions_addclose(&actions_, target), "close action");
                break;
            case Stream::Kind::path:
                // The mode 0 matters only where the flags create the file, which then has no
                // permission bits.
                check(posix_spawn_file_actions_addopen(&actions_, target, stream.path.c_str(),
                                                       stream.flags, 0),
                      "open action");
                break;
        }
    }
    [[nodiscard]] const posix_spawn_file_actions_t* get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
};

class Attributes {
  public:
    explicit Attributes(bool sigpipe_ignored) {
        check(posix_spawnattr_init(&attributes_), "spawn attributes");
        // An ignored signal stays ignored across exec, and ready_for_children ignores SIGPIPE
        // here, so the child has to be given the default back explicitly. When the caller wants it
        // ignored, plain inheritance is enough.
        if (!sigpipe_ignored) {
            sigset_t defaults;
            sigemptyset(&defaults);
            sigaddset(&defaults, SIGPIPE);
            check(posix_spawnattr_setsigdefault(&attributes_, &defaults), "signal defaults");
            check(posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF), "spawn flags");
        }
    }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    Attributes(Attributes&&) = delete;
    Attributes& operator=(Attributes&&) = delete;
    ~Attributes() { posix_spawnattr_destroy(&attributes_); }

    [[nodiscard]] const posix_spawnattr_t* get() const { return &attributes_; }

  private:
    posix_spawnattr_t attributes_{};
};

void close_quietly(int& descriptor) noexcept {
    if (descriptor >= 0) {
        static_cast<void>(::close(descriptor));
        // The -1 makes a second close do nothing, so an end closed early is not closed again by
        // the destructor, when its number may belong to another file.
        descriptor = -1;
    }
}

}  // namespace

void ready_for_children() {
    take_closed_standard_descriptors();
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
}

pid_t spawn(const Spawn& spawn) {
    ready_for_children();
    FileActions actions;
    // The child carries these out in the order added, so an error stream that names descriptor 1
    // gets the output set up just before it.
    actions.set(STDIN_FILENO, spawn.input);
    actions.set(STDOUT_FILENO, spawn.output);
    actions.set(STDERR_FILENO, spawn.error);
    const Attributes attributes{spawn.sigpipe_ignored};

    if (spawn.command.empty()) {
        throw std::invalid_argument("spawn: no command");
    }
    // argv needs writable strings and points into these copies, so words must stay unchanged until
    // posix_spawn returns.
    std::vector<std::string> words = spawn.command;
    std::vector<char*> argv;
    std::transform(words.begin(), words.end(), std::back_inserter(argv),
                   [](std::string& word) { return word.data(); });
    argv.push_back(nullptr);

    pid_t child = 0;
    // There is no search of PATH: the first word has to be a path to the program.
    check(posix_spawn(&child, argv[0], actions.get(), attributes.get(), argv.data(), environ),
          "posix_spawn " + words[0]);
    return child;
}

// Returns the raw wait status, which Outcome decodes. A signal that interrupts the wait only
// restarts it.
int wait_for(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) == -1) {
        if (errno != EINTR) {
            fail("waitpid", errno);
        }
    }
    return status;
}

// Opens a pair and closes it at once; an empty result means that a pseudo-terminal can be had.
std::string why_no_pseudo_terminal() {
    int terminal = -1;
    int program = -1;
    if (::openpty(&terminal, &program, nullptr, nullptr, nullptr) != 0) {
        return std::string{"openpty: "} + std::strerror(errno);
    }
    close_quietly(terminal);
    close_quietly(program);
    return {};
}

PseudoTerminal::PseudoTerminal() {
    ready_for_children();
    if (::openpty(&terminal_, &program_, nullptr, nullptr, nullptr) != 0) {
        fail("openpty", errno);
    }
    // Keeps both ends from leaking into spawned programs, where a stray copy would hold the
    // terminal open after this process closes its own. A dup2 action still passes an end on, since
    // the duplicate does not carry the flag.
    static_cast<void>(::fcntl(terminal_, F_SETFD, FD_CLOEXEC));
    static_cast<void>(::fcntl(program_, F_SETFD, FD_CLOEXEC));
}

PseudoTerminal::~PseudoTerminal() {
    close_terminal_end();
    close_program_end();
}

void PseudoTerminal::close_terminal_end() noexcept {
    close_quietly(terminal_);
}
void PseudoTerminal::close_program_end() noexcept {
    close_quietly(program_);
}

bool Outcome::exited() const {
    return WIFEXITED(wait_status);
}
// A child that exits with 3 gives 3 here and 0 from signal(); one killed by SIGKILL gives -1 here
// and 9 there.
int Outcome::exit_status() const {
    return exited() ? WEXITSTATUS(wait_status) : -1;
}
int Outcome::signal() const {
    return WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
}

namespace {

// Feeds the input and drains both outputs together, so that no pipe fills up
// while this process waits on another.
void exchange(ConnectedEnds* input_pipe, std::string_view input, ConnectedEnds* output_pipe,
              ConnectedEnds& error_pipe, Outcome& outcome) {
    std::size_t written = 0;
    // With nothing to write, closing now is what shows the child the end of its input.
    if (input_pipe != nullptr && input.empty()) {
        input_pipe->close_write_end();
    }
    for (;;) {
        // Built anew each round, so that ends closed in the last one drop out; once none is left,
        // the exchange is over.
        std::vector<pollfd> watched;
        if (input_pipe != nullptr && input_pipe->write_end() >= 0) {
            watched.push_back({input_pipe->write_end(), POLLOUT, 0});
        }
        if (output_pipe != nullptr && output_pipe->read_end() >= 0) {
            watched.push_back({output_pipe->read_end(), POLLIN, 0});
        }
        if (error_pipe.read_end() >= 0) {
            watched.push_back({error_pipe.read_end(), POLLIN, 0});
        }
        if (watched.empty()) {
            return;
        }
        // The limit is on one silent wait, not on the whole run: a child that writes something
        // every 19 seconds never meets it.
        constexpr int timeout_ms = 20000;
        const int ready = ::poll(watched.data(), watched.size(), timeout_ms);
        if (ready == 0) {
            throw std::runtime_error("the child neither read nor wrote for 20 seconds");
        }
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("poll", errno);
        }
        for (const pollfd& entry : watched) {
            if (entry.revents == 0) {
                continue;
            }
            if (input_pipe != nullptr && entry.fd == input_pipe->write_end()) {
                const ssize_t count =
                    ::write(entry.fd, input.data() + written, input.size() - written);
                if (count < 0) {
                    input_pipe->close_write_end();  // the child closed its end: that is its choice
                    continue;
                }
                // A write may take only part: if 4096 of 10000 bytes go, the next round offers the
                // 5904 from offset 4096.
                written += static_cast<std::size_t>(count);
                if (written == input.size()) {
                    input_pipe->close_write_end();
                }
                continue;
            }
            char buffer[4096];
            const ssize_t count = ::read(entry.fd, buffer, sizeof buffer);
            const bool is_output = output_pipe != nullptr && entry.fd == output_pipe->read_end();
            // A hang-up without data also wakes poll; read then returns 0 and the end is closed
            // here. A read error counts as the end too.
            if (count <= 0) {
                if (is_output) {
                    output_pipe->close_read_end();
                } else {
                    error_pipe.close_read_end();
                }
                continue;
            }
            (is_output ? outcome.output : outcome.error)
                .append(buffer, static_cast<std::size_t>(count));
        }
    }
}

}  // namespace

Outcome run(const std::vector<std::string>& command, std::string_view input,
            const RunOptions& options) {
    std::optional<ConnectedEnds> input_pipe;
    std::optional<ConnectedEnds> output_pipe;
    ConnectedEnds error_pipe{Holder::pipe};
    Spawn request{command, {}, {}, Stream::from(error_pipe.write_end()), options.sigpipe_ignored};
    if (options.input) {
        request.input = *options.input;
    } else {
        input_pipe.emplace(Holder::pipe);
        request.input = Stream::from(input_pipe->read_end());
    }
    if (options.output) {
        request.output = *options.output;
    } else {
        output_pipe.emplace(Holder::pipe);
        request.output = Stream::from(output_pipe->write_end());
    }

    const pid_t child = spawn(request);
    // While this process held a write end of an output pipe, reading it would never meet the end,
    // and exchange would run into its timeout. While it held the input's read end, writing to a
    // child that has gone would not fail.
    if (input_pipe) {
        input_pipe->close_read_end();
    }
    if (output_pipe) {
        output_pipe->close_write_end();
    }
    error_pipe.close_write_end();

    Outcome outcome;
    try {
        exchange(input_pipe ? &*input_pipe : nullptr, input, output_pipe ? &*output_pipe : nullptr,
                 error_pipe, outcome);
    } catch (...) {
        // Kills and reaps the child before passing the exception on, so that a stuck one neither
        // runs on nor stays a zombie.
        static_cast<void>(::kill(child, SIGKILL));
        static_cast<void>(wait_for(child));
        throw;
    }
    // Waiting comes after draining, since a child blocked on a full pipe would never exit.
    outcome.wait_status = wait_for(child);
    return outcome;
}

// Collects what arrives until the time is up, or until the descriptor ends or fails, whichever is
// first; text read by then is returned in each case.
std::string read_for(int descriptor, std::chrono::milliseconds time) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + time;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Must come before poll, which takes a negative timeout as waiting without limit. Less
        // than a whole millisecond left rounds to 0 and ends the read.
        if (left.count() <= 0) {
            return text;
        }
        pollfd entry{descriptor, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        // A timeout or an interrupted poll goes back to the deadline check, which works out the
        // time left afresh.
        if (ready <= 0) {
            continue;
        }
        char buffer[256];
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
}
