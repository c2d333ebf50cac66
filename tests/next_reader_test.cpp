// What the programs leave for the next reader of their standard input: the
// input stands right after the last character that a read took, on a file,
// a pipe, a FIFO and a stream socket alike, even when a program is killed
// while it writes. Non-blocking standard streams are waited on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "descriptor_sources.hpp"
#include "descriptor_text.hpp"
#include "programs.hpp"
#include "test_file_system.hpp"
#include "test_streams.hpp"
#include "test_texts.hpp"

namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;

// Writes the text into the descriptor from a child process, after the
// delay, and closes it here. The child is the system's own cat, from a file:
// under qemu-i386 a dynamically linked program hangs in a thread that it
// starts and in a child that it forks.
[[nodiscard]] pid_t feed_from_a_child(int write_end, std::string_view text,
                                      std::chrono::milliseconds delay = {}) {
    const MemoryStream file{text};
    const std::string pause = "sleep " + std::to_string(static_cast<double>(delay.count()) / 1000);
    const pid_t child = spawn({{"/bin/sh", "-c", pause + "; exec cat"},
                               Stream::from(fileno(file.get())),
                               Stream::from(write_end),
                               Stream::from(STDERR_FILENO)});
    static_cast<void>(::close(write_end));
    return child;
}

// Feeds a stream that the programs read in turn from a process of its own,
// so that it may hold more than a pipe does.
[[nodiscard]] pid_t fed_by_a_child(int write_end, std::string_view text) {
    return feed_from_a_child(write_end, text);
}

// Everything the programs left, once the writer has finished.
[[nodiscard]] std::string rest_of(DescriptorSource& stream) {
    std::string text = read_to_end(stream.descriptor());
    EXPECT_EQ(stream.wait_for_writer(), 0) << "the writer failed";
    return text;
}

class NextReader : public testing::TestWithParam<Program> {
  protected:
    [[nodiscard]] const Program& program() const { return GetParam(); }

    // Runs the program on the descriptor, as one of the programs in a row
    // that read it in turn, and expects a clean run.
    [[nodiscard]] std::string run_on(int input, const std::optional<Stream>& output = {}) const {
        const Outcome outcome =
            run(command(program()), "", {.input = Stream::from(input), .output = output});
        EXPECT_EQ(outcome.exit_status(), 0);
        EXPECT_EQ(outcome.error, "");
        return outcome.output;
    }
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool built_with_sanitizers = true;
#else
constexpr bool built_with_sanitizers = false;
#endif

// Why a descriptor limit set for the program does not limit the program
// alone, or nothing where it does. An emulator's own descriptors count
// against it, and so do the sanitizers', whose check of an object's type
// makes a pipe. The input's handling of a pipe that cannot be made is
// tested there through its system-call seam instead.
[[nodiscard]] std::string_view others_under_the_descriptor_limit() {
    if (!built::launcher.empty()) {
        return "the emulator's own descriptors count against the limit";
    }
    if (built_with_sanitizers) {
        return "the sanitizers' own descriptors count against the limit";
    }
    return "";
}

// The program's command, started with at most this many descriptors open,
// and none but the standard ones: a test runner may leave others to its
// children.
[[nodiscard]] std::vector<std::string> after_shell_steps(const std::string& steps,
                                                         std::vector<std::string> words) {
    const std::string closed_above_standard = "3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-";
    words.insert(words.begin(),
                 {"/bin/sh", "-c",
                  "exec " + closed_above_standard + " && " + steps + " && exec \"$@\"", "sh"});
    return words;
}

[[nodiscard]] std::vector<std::string> with_descriptor_limit(int limit,
                                                             std::vector<std::string> words) {
    return after_shell_steps("ulimit -n " + std::to_string(limit), std::move(words));
}

[[nodiscard]] std::string read_error_line(const Program& program, int error_number) {
    return error_line(program, "read", error_number);
}

// A file in the test's folder that holds the text, made anew.
void write_file(const std::string& path, std::string_view text) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) {
        throw std::runtime_error("cannot make " + path);
    }
    write_all(file, text);
    static_cast<void>(::close(file));
}

INSTANTIATE_TEST_SUITE_P(Programs, NextReader, testing::Values(ranksort, rankscan),
                         [](const testing::TestParamInfo<Program>& info) {
                             return std::string{info.param.name};
                         });

struct Turns {
    const char* name;
    std::string text;
    std::array<std::string_view, 3> reports;  // empty: the Report of nothing read
    std::string rest;                         // what the third program leaves
};

[[nodiscard]] std::vector<Turns> turns() {
    // 5000 blanks after each number: every program's ten numbers cross the
    // 64 KiB window somewhere, and so does the place where one stops.
    const std::string wide = numbers(1, 30, std::string(5000, ' '));
    std::string after_thirty{"\n"};
    after_thirty += numbers(31, 20000, "\n");
    return {
        {"thirty numbers",
         numbers(1, 30, "\n"),
         {"10\n9\n8\n", "20\n19\n18\n", "30\n29\n28\n"},
         "\n"},
        {"twenty thousand numbers",
         numbers(1, 20000, "\n"),
         {"10\n9\n8\n", "20\n19\n18\n", "30\n29\n28\n"},
         after_thirty},
        {"wide", wide, {"10\n9\n8\n", "20\n19\n18\n", "30\n29\n28\n"}, std::string(5000, ' ')},
        {"a sign ends the tenth number",
         "1 2 3 4 5 6 7 8 9 10-5 11 12 13 14 15 16 17 18 19 x",
         {"10\n9\n8\n", "19\n18\n17\n", ""},
         "x"},
    };
}

TEST_P(NextReader, ProgramsInTurnEachReadTheirTenOnEveryKindOfStream) {
    for (const Turns& row : turns()) {
        for (const Holder holder : {Holder::pipe, Holder::fifo, Holder::stream_socket}) {
            SCOPED_TRACE(testing::Message() << row.name << ", " << name_of(holder));
            DescriptorSource stream{holder, row.text, fed_by_a_child};
            for (const std::string_view report : row.reports) {
                EXPECT_EQ(run_on(stream.descriptor()),
                          report.empty() ? program().report_of_nothing : report);
            }
            EXPECT_EQ(rest_of(stream), row.rest);
        }
    }
}

TEST_P(NextReader, WhatFollowsTheTenthNumberIsLeftWhole) {
    for (const std::string_view rest : {"-5 rest"sv, " 11 12"sv, ",11"sv, ""sv}) {
        const std::string text = "1 2 3 4 5 6 7 8 9 10" + std::string{rest};
        SCOPED_TRACE(text);
        DescriptorSource stream{Holder::pipe, text, fed_by_a_child};
        EXPECT_EQ(run_on(stream.descriptor(), Stream::opened("/dev/null", O_WRONLY)), "");
        EXPECT_EQ(rest_of(stream), rest);

        MemoryStream file{text};
        EXPECT_EQ(run_on(fileno(file.get())), "10\n9\n8\n");
        EXPECT_EQ(read_to_end(fileno(file.get())), rest);
    }
}

// The offset is set before the first write, so a program killed while it
// writes still leaves the next reader at the eleventh number.
TEST_P(NextReader, ProgramKilledWhileWritingLeavesTheRestOfAFile) {
    const std::string numbers_to_25 = numbers(1, 25, " ");
    MemoryStream file{numbers_to_25};
    Pipe output;
    output.close_read_end();
    const Outcome killed = run(
        command(program()), "",
        {.input = Stream::from(fileno(file.get())), .output = Stream::from(output.write_end())});
    EXPECT_EQ(killed.signal(), SIGPIPE);
    EXPECT_EQ(run_on(fileno(file.get())), "20\n19\n18\n");
}

// A terminal in canonical mode hands over a line per read: the line of the
// tenth number is the program's, and the lines after it are left for the
// shell. Out of canonical mode, and on a pseudo-terminal's master side,
// what has come is read a byte at a time, so that only the character that
// ended the tenth number is gone.
TEST_P(NextReader, TerminalKeepsWhatFollowsTheTenthNumberInEveryMode) {
    if (const std::string why = why_no_pseudo_terminal(); !why.empty()) {
        GTEST_SKIP() << "no pseudo-terminal here: " << why;
    }
    enum class Mode { canonical, raw, cbreak, master_side };
    struct Row {
        const char* name;
        Mode mode;
        std::string_view rest;
    };
    // The master side reads what the terminal's side writes, each line end
    // made \r\n; it reports the terminal's mode, here canonical.
    for (const Row& row :
         {Row{"canonical", Mode::canonical, "12 13\n"}, Row{"raw", Mode::raw, "11\n12 13\n"},
          Row{"cbreak", Mode::cbreak, "11\n12 13\n"},
          Row{"the master side", Mode::master_side, "11\r\n12 13\r\n"}}) {
        SCOPED_TRACE(row.name);
        PseudoTerminal terminal;
        termios mode{};
        ASSERT_EQ(::tcgetattr(terminal.program_end(), &mode), 0);
        ASSERT_NE(mode.c_lflag & ICANON, 0U);
        if (row.mode == Mode::raw) {
            ::cfmakeraw(&mode);
        } else if (row.mode == Mode::cbreak) {
            mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        }
        ASSERT_EQ(::tcsetattr(terminal.program_end(), TCSANOW, &mode), 0);
        const bool master_side = row.mode == Mode::master_side;
        const int writer = master_side ? terminal.program_end() : terminal.terminal_end();
        const int reader = master_side ? terminal.terminal_end() : terminal.program_end();
        write_all(writer, "1 2 3 4 5\n6 7 8 9 10 11\n12 13\n");
        EXPECT_EQ(run_on(reader), "10\n9\n8\n");
        EXPECT_EQ(read_for(reader, 100ms), row.rest);
    }
}

// A line that ends right after the tenth number, sent with Ctrl-D and no
// line feed, ends no number: the program reads the next line to see
// whether the number goes on, and here it does.
TEST_P(NextReader, TerminalLineEndedRightAfterTheTenthNumberReadsTheNextLine) {
    if (const std::string why = why_no_pseudo_terminal(); !why.empty()) {
        GTEST_SKIP() << "no pseudo-terminal here: " << why;
    }
    PseudoTerminal terminal;
    write_all(terminal.terminal_end(), "1 2 3 4 5 6 7 8 9 10\x04");
    write_all(terminal.terminal_end(), "5 11\n12\n");
    EXPECT_EQ(run_on(terminal.program_end()), "105\n9\n8\n");
    EXPECT_EQ(read_for(terminal.program_end(), 100ms), "12\n");
}

// A message of bytes with room for one descriptor passed beside them.
struct MessageWithADescriptor {
    MessageWithADescriptor(void* bytes, std::size_t size) noexcept : part{bytes, size} {
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control.data();
        message.msg_controllen = control.size();
    }
    MessageWithADescriptor(const MessageWithADescriptor&) = delete;
    MessageWithADescriptor& operator=(const MessageWithADescriptor&) = delete;
    MessageWithADescriptor(MessageWithADescriptor&&) = delete;
    MessageWithADescriptor& operator=(MessageWithADescriptor&&) = delete;
    ~MessageWithADescriptor() = default;

    iovec part;
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
    msghdr message{};
};

// Descriptors passed with SCM_RIGHTS go with the bytes that they came
// with: those of the bytes that the program takes with it, and the others
// to the next reader, with theirs.
TEST_P(NextReader, DescriptorsPassedOnASocketGoWithTheirBytes) {
    const ConnectedEnds ends{socket_pair(SOCK_STREAM)};
    const auto send_with_a_descriptor = [&ends](std::string_view text, int descriptor) {
        std::string bytes{text};
        MessageWithADescriptor sent{bytes.data(), bytes.size()};
        cmsghdr* const header = CMSG_FIRSTHDR(&sent.message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &descriptor, sizeof descriptor);
        ASSERT_EQ(::sendmsg(ends.write_end(), &sent.message, 0),
                  static_cast<ssize_t>(bytes.size()));
    };
    // An eventfd goes with the ten numbers, a pipe's end with the rest.
    const int counter = ::eventfd(0, EFD_CLOEXEC);
    Pipe pipe;
    send_with_a_descriptor("1 2 3 4 5 6 7 8 9 10", counter);
    send_with_a_descriptor(" 11 12", pipe.read_end());
    static_cast<void>(::close(counter));
    EXPECT_EQ(run_on(ends.read_end()), "10\n9\n8\n");

    std::array<char, 64> bytes{};
    MessageWithADescriptor received{bytes.data(), bytes.size()};
    const ssize_t count =
        ::recvmsg(ends.read_end(), &received.message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    ASSERT_GT(count, 0);
    EXPECT_EQ(std::string_view(bytes.data(), static_cast<std::size_t>(count)), " 11 12");
    const cmsghdr* const header = CMSG_FIRSTHDR(&received.message);
    ASSERT_NE(header, nullptr) << "the next reader got no descriptor with its bytes";
    int passed = -1;
    std::memcpy(&passed, CMSG_DATA(header), sizeof passed);
    struct stat status {};
    EXPECT_EQ(::fstat(passed, &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "not the descriptor sent with these bytes";
    static_cast<void>(::close(passed));
}

// Arguments are ignored, --help too: at a terminal the program waits for
// its numbers as in any run, and Ctrl-D at the start of a line ends them.
TEST_P(NextReader, HelpAtATerminalWaitsForNumbersUntilCtrlD) {
    if (const std::string why = why_no_pseudo_terminal(); !why.empty()) {
        GTEST_SKIP() << "no pseudo-terminal here: " << why;
    }
    PseudoTerminal terminal;
    write_all(terminal.terminal_end(), "\x04");
    const Outcome outcome =
        run(command(program(), {"--help"}), "", {.input = Stream::from(terminal.program_end())});
    EXPECT_EQ(outcome.output, program().report_of_nothing);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.exit_status(), 0);
}

// A datagram or a sequenced packet is read whole, however large: the rest
// of the one that holds the tenth number goes with it, and the next one is
// left. Where the tenth number ends its packet, the next one shows whether
// it goes on, and goes with it.
TEST_P(NextReader, PacketSocketKeepsThePacketsAfterTheTenthNumber) {
    struct Row {
        std::array<std::string, 3> packets;
        std::string_view report;
    };
    // Packets as large as the window, larger than half of it, and larger
    // than it, two windows and more, keep their tails, where the numbers are.
    const auto padded = [](std::size_t size, std::string_view numbers) {
        return std::string(size - numbers.size(), ' ') + std::string{numbers};
    };
    const std::string ten_numbers = "1 2 3 4 5 6 7 8 9 10 ";
    const std::vector<Row> rows{
        {{"1 2 3 4 5\n", "6 7 8 9 10 11\n", "12 13\n"}, "10\n9\n8\n"},
        {{"1 2 3 4 5 6 7 8 9 10", "50\n", "12 13\n"}, "1050\n9\n8\n"},
        {{padded(console::Input::window_size, ten_numbers), "12 13\n", "14\n"}, "10\n9\n8\n"},
        {{padded(40000, ten_numbers), "12 13\n", "14\n"}, "10\n9\n8\n"},
        {{padded(66021, ten_numbers), "12 13\n", "14\n"}, "10\n9\n8\n"},
        {{padded(150000, ten_numbers), "12 13\n", "14\n"}, "10\n9\n8\n"},
        {{std::string(70000, ' ') + "1 2 3 4 5 6 7 8 9 1" + std::string(70000, '0'), "\n",
          "12 13\n"},
         "2147483647\n9\n8\n"}};
    for (const int type : {SOCK_DGRAM, SOCK_SEQPACKET}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << (type == SOCK_DGRAM ? "datagrams, " : "packets, ")
                                            << row.packets[0].size() << " bytes first");
            const ConnectedEnds ends{socket_pair(type)};
            for (const std::string& packet : row.packets) {
                ASSERT_EQ(::send(ends.write_end(), packet.data(), packet.size(), 0),
                          static_cast<ssize_t>(packet.size()));
            }
            EXPECT_EQ(run_on(ends.read_end()), row.report);
            std::array<char, 64> next{};
            const ssize_t count = ::recv(ends.read_end(), next.data(), next.size(), MSG_DONTWAIT);
            EXPECT_EQ(std::string_view(next.data(),
                                       static_cast<std::size_t>(std::max<ssize_t>(count, 0))),
                      "12 13\n");
        }
    }
}

// With one descriptor to spare, no pipe of its own can be made to look
// through: the program reads a byte at a time, and says that the byte that
// ended its reads is lost with it, and no more, also where that is the
// first byte.
TEST_P(NextReader, NoDescriptorToSpareTellsThatTheByteAfterTheTenthIsLost) {
    if (const std::string_view why = others_under_the_descriptor_limit(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    struct Row {
        std::string_view text;
        std::string_view report;  // empty: the Report of nothing read
        std::string_view rest;
    };
    for (const Row& row : {Row{"1 2 3 4 5 6 7 8 9 10-5 -6 -7 rest", "10\n9\n8\n", "5 -6 -7 rest"},
                           Row{"x 1 2 3", "", " 1 2 3"}}) {
        SCOPED_TRACE(row.text);
        DescriptorSource stream{Holder::pipe, row.text, fed_by_a_child};
        const Outcome outcome = run(with_descriptor_limit(4, command(program())), "",
                                    {.input = Stream::from(stream.descriptor())});
        EXPECT_EQ(outcome.output, row.report.empty() ? program().report_of_nothing : row.report);
        EXPECT_EQ(outcome.error, read_error_line(program(), EMFILE));
        EXPECT_EQ(outcome.exit_status(), 1);
        EXPECT_EQ(rest_of(stream), row.rest);
    }
}

// The input's own pipes go above the standard descriptors, which may be
// closed: in the place of standard output, a pipe of its own would take
// the Report. With standard output and standard error closed, the program
// ends with status 1, a write error that it cannot tell, and leaves the
// rest. With standard output closed and one descriptor to spare, its pipe
// lands half in standard output's place and cannot be moved, so none is
// used, and the byte after the tenth number is lost and told.
TEST_P(NextReader, ClosedStandardDescriptorsStayClosed) {
    if (const std::string_view why = others_under_the_descriptor_limit(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    struct Row {
        const char* steps;
        std::string error;
        std::string_view rest;
    };
    for (const Row& row :
         {Row{"exec 1>&- 2>&-", "", " 11 12 13 rest"},
          Row{"exec 1>&- && ulimit -n 4", read_error_line(program(), EMFILE), "11 12 13 rest"}}) {
        SCOPED_TRACE(row.steps);
        DescriptorSource stream{Holder::pipe, numbers(1, 13, " ") + "rest", fed_by_a_child};
        const Outcome outcome = run(after_shell_steps(row.steps, command(program())), "",
                                    {.input = Stream::from(stream.descriptor())});
        EXPECT_EQ(outcome.signal(), 0);
        EXPECT_EQ(outcome.exit_status(), 1);
        EXPECT_EQ(outcome.error, row.error);
        EXPECT_EQ(rest_of(stream), row.rest);
    }
}

// A pipe in packet mode drops what a read has no room for; with just the
// two descriptors for a pipe of its own, the programs still leave the rest.
TEST_P(NextReader, PacketPipeWithTwoDescriptorsToSpareKeepsTheRest) {
    if (const std::string_view why = others_under_the_descriptor_limit(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    std::array<int, 2> made{-1, -1};
    ASSERT_EQ(::pipe2(made.data(), O_CLOEXEC | O_DIRECT), 0);
    ConnectedEnds ends{made};
    for (const std::string_view packet :
         {"1 2 3 4 5 6 7 8 9 10 11 12 "sv, "13 14 15 16 17"sv, " 18 19 20 21 "sv, "22 rest"sv}) {
        write_all(ends.write_end(), packet);
    }
    ends.close_write_end();
    for (const std::string_view report : {"10\n9\n8\n"sv, "20\n19\n18\n"sv}) {
        const Outcome outcome = run(with_descriptor_limit(5, command(program())), "",
                                    {.input = Stream::from(ends.read_end())});
        EXPECT_EQ(outcome.output, report);
        EXPECT_EQ(outcome.error, "");
    }
    EXPECT_EQ(read_to_end(ends.read_end()), " 21 22 rest");
}

// A socket pair whose reading end has SO_PEEK_OFF set, which makes each
// peek begin where the last one ended, and a take move it back. Its
// writer has room for large packets.
class PeekOffsetSocket : public ConnectedEnds {
  public:
    static constexpr int usual_offset = 3;

    explicit PeekOffsetSocket(int type = SOCK_STREAM, int offset = usual_offset)
        : ConnectedEnds{socket_pair(type)}, offset_{offset} {
        const int room = 1 << 20;
        static_cast<void>(::setsockopt(write_end(), SOL_SOCKET, SO_SNDBUF, &room, sizeof room));
        if (::setsockopt(read_end(), SOL_SOCKET, SO_PEEK_OFF, &offset, sizeof offset) != 0) {
            why_not_ = std::strerror(errno);
        }
    }

    // Why the option cannot be set here, as where an emulator does not pass
    // it on; empty where it is set.
    [[nodiscard]] const std::string& why_not() const noexcept { return why_not_; }

    // The offset as set.
    [[nodiscard]] int offset() const noexcept { return offset_; }

    [[nodiscard]] int peek_offset() const {
        int found = -1;
        socklen_t size = sizeof found;
        require(::getsockopt(read_end(), SOL_SOCKET, SO_PEEK_OFF, &found, &size) == 0,
                "cannot read SO_PEEK_OFF");
        return found;
    }

    // What the socket holds, untaken: of a packet socket, the next packet.
    [[nodiscard]] int held() const {
        int count = 0;
        require(::ioctl(read_end(), FIONREAD, &count) == 0, "cannot ask what a socket holds");
        return count;
    }

    void send(std::string_view bytes) const {
        require(::send(write_end(), bytes.data(), bytes.size(), 0) ==
                    static_cast<ssize_t>(bytes.size()),
                "cannot send to a socket");
    }

  private:
    int offset_;
    std::string why_not_;
};

[[nodiscard]] const char* name_of_socket(int type) {
    return type == SOCK_STREAM ? "stream socket"
                               : (type == SOCK_DGRAM ? "datagram socket" : "packet socket");
}

// The programs set the peek offset aside while they look, and leave it as
// they found it, 0 included, which a peek moves as any other.
TEST_P(NextReader, SocketPeekOffsetIsSetAsideAndLeftAsFound) {
    for (const int offset : {PeekOffsetSocket::usual_offset, 0}) {
        SCOPED_TRACE(offset);
        PeekOffsetSocket socket{SOCK_STREAM, offset};
        if (!socket.why_not().empty()) {
            GTEST_SKIP() << "SO_PEEK_OFF cannot be set here: " << socket.why_not();
        }
        write_all(socket.write_end(), numbers(1, 40, " "));
        EXPECT_EQ(run_on(socket.read_end()), "10\n9\n8\n");
        EXPECT_EQ(run_on(socket.read_end()), "20\n19\n18\n");
        EXPECT_EQ(socket.peek_offset(), offset);
        static_cast<void>(::shutdown(socket.write_end(), SHUT_WR));
        EXPECT_EQ(read_to_end(socket.read_end()), numbers(20, 40, " ").substr(2));
    }
}

// The peek offset is never set aside while the program waits for bytes:
// a program killed there, in any way, leaves it as it was.
TEST_P(NextReader, ProgramKilledWhileWaitingLeavesThePeekOffsetAsFound) {
    for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        PeekOffsetSocket socket;
        if (!socket.why_not().empty()) {
            GTEST_SKIP() << "SO_PEEK_OFF cannot be set here: " << socket.why_not();
        }
        const std::string_view three = "1 2 3 ";
        write_all(socket.write_end(), three);
        const pid_t child =
            spawn({command(program()), Stream::from(socket.read_end()),
                   Stream::opened("/dev/null", O_WRONLY), Stream::from(STDERR_FILENO)});
        // Once it has taken what its reads use, it waits for the fourth number.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{20};
        while (socket.held() == static_cast<int>(three.size()) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        std::this_thread::sleep_for(200ms);
        ASSERT_EQ(::kill(child, signal), 0);
        const int status = wait_for(child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        EXPECT_LT(socket.held(), static_cast<int>(three.size())) << "the program took nothing";
        EXPECT_EQ(socket.peek_offset(), socket.offset());
    }
}

// The program leaves the peek offset as it found it before it writes: one
// killed by SIGPIPE while writing leaves it so too, on a stream socket and
// after a packet that fits the window or one larger than it.
TEST_P(NextReader, ProgramKilledWhileWritingLeavesThePeekOffsetAsFound) {
    const std::string ten = "1 2 3 4 5 6 7 8 9 10 x";
    struct Row {
        int type;
        std::string first;
        int held;  // what the socket holds after the program
    };
    for (const Row& row :
         {Row{SOCK_STREAM, ten, 2}, Row{SOCK_SEQPACKET, ten, 4}, Row{SOCK_DGRAM, ten, 4},
          Row{SOCK_SEQPACKET, std::string(100000, ' ') + ten, 4},
          Row{SOCK_DGRAM, std::string(100000, ' ') + ten, 4}}) {
        SCOPED_TRACE(testing::Message()
                     << name_of_socket(row.type) << ", " << row.first.size() << " bytes");
        PeekOffsetSocket socket{row.type};
        if (!socket.why_not().empty()) {
            GTEST_SKIP() << "SO_PEEK_OFF cannot be set here: " << socket.why_not();
        }
        socket.send(row.first);
        if (row.type != SOCK_STREAM) {
            socket.send("next");
        }
        Pipe output;
        output.close_read_end();
        const Outcome killed = run(
            command(program()), "",
            {.input = Stream::from(socket.read_end()), .output = Stream::from(output.write_end())});
        EXPECT_EQ(killed.signal(), SIGPIPE);
        EXPECT_EQ(socket.peek_offset(), socket.offset());
        EXPECT_EQ(socket.held(), row.held);
    }
}

// A receive timeout ends the wait where the peek offset is set, as where
// it is not: in whole seconds too, and on a packet socket.
TEST_P(NextReader, ReceiveTimeoutEndsTheWaitWithThePeekOffsetSet) {
    struct Row {
        int type;
        timeval timeout;
    };
    for (const Row& row : {Row{SOCK_SEQPACKET, {0, 200000}}, Row{SOCK_DGRAM, {0, 200000}},
                           Row{SOCK_STREAM, {1, 0}}}) {
        SCOPED_TRACE(name_of_socket(row.type));
        PeekOffsetSocket socket{row.type};
        if (!socket.why_not().empty()) {
            GTEST_SKIP() << "SO_PEEK_OFF cannot be set here: " << socket.why_not();
        }
        ASSERT_EQ(::setsockopt(socket.read_end(), SOL_SOCKET, SO_RCVTIMEO, &row.timeout,
                               sizeof row.timeout),
                  0);
        const Outcome outcome =
            run(command(program()), "", {.input = Stream::from(socket.read_end())});
        EXPECT_EQ(outcome.output, program().report_of_nothing);
        EXPECT_EQ(outcome.error, read_error_line(program(), EAGAIN));
        EXPECT_EQ(outcome.exit_status(), 1);
        EXPECT_EQ(socket.peek_offset(), socket.offset());
    }
}

// What is none of the kinds that can leave the rest is read a byte at a
// time, and what that loses is told. An eventfd gives only whole counters:
// the read fails, told, and the counter stays. A device that seeks without
// being a file loses the byte that stopped the reads, told.
TEST_P(NextReader, InputOfUnknownKindLosesNothingUntold) {
    const int counter = ::eventfd(49, EFD_CLOEXEC);
    ASSERT_GE(counter, 0);
    const Outcome from_a_counter = run(command(program()), "", {.input = Stream::from(counter)});
    EXPECT_EQ(from_a_counter.output, program().report_of_nothing);
    EXPECT_EQ(from_a_counter.error, read_error_line(program(), EINVAL));
    EXPECT_EQ(from_a_counter.exit_status(), 1);
    eventfd_t value = 0;
    EXPECT_EQ(::eventfd_read(counter, &value), 0);
    EXPECT_EQ(value, 49U);
    static_cast<void>(::close(counter));

    const Outcome from_a_device =
        run(command(program()), "", {.input = Stream::opened("/dev/zero", O_RDONLY)});
    EXPECT_EQ(from_a_device.output, program().report_of_nothing);
    EXPECT_EQ(from_a_device.error, read_error_line(program(), ENOTTY));
    EXPECT_EQ(from_a_device.exit_status(), 1);

    const Outcome from_nothing =
        run(command(program()), "", {.input = Stream::opened("/dev/null", O_RDONLY)});
    EXPECT_EQ(from_nothing.output, program().report_of_nothing);
    EXPECT_EQ(from_nothing.error, "");
    EXPECT_EQ(from_nothing.exit_status(), 0);
}

// A FUSE file opened not to seek cannot be set back: it is read a byte at a
// time, and the byte after the tenth number, lost, is told.
TEST_P(NextReader, FileThatCannotSeekTellsItsLoss) {
    const TestFileSystem mount{FileSystemKind::non_seekable, numbers(1, 30, " ")};
    if (!mount.available()) {
        if (TestFileSystem::required()) {
            FAIL() << "RANKS_REQUIRE_FUSE is set, and " << mount.why();
        }
        GTEST_SKIP() << "no FUSE here: " << mount.why();
    }
    const std::string path = mount.folder() + "/text";
    // No assertion between the open and the close, which cppcheck takes for a leak.
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(file, 0) << std::strerror(errno);
    EXPECT_LT(::lseek(file, 0, SEEK_CUR), 0) << "the file seeks";
    for (const std::string_view report : {"10\n9\n8\n"sv, "20\n19\n18\n"sv}) {
        const Outcome outcome = run(command(program()), "", {.input = Stream::from(file)});
        EXPECT_EQ(outcome.output, report);
        EXPECT_EQ(outcome.error, read_error_line(program(), ESPIPE));
        EXPECT_EQ(outcome.exit_status(), 1);
    }
    EXPECT_EQ(read_to_end(file), numbers(21, 30, " "));
    static_cast<void>(::close(file));
}

// A sandbox may refuse the calls that tell what standard input is. The
// input is then of unknown kind, whatever it is: it is read a byte at a
// time, and the loss of the byte after the tenth number is told, with the
// refusal's errno.
TEST_P(NextReader, InputThatASandboxKeepsUnknownTellsItsLoss) {
    if (!built::launcher.empty()) {
        GTEST_SKIP() << "a seccomp filter would act on the emulator";
    }
    struct Row {
        const char* call;
        Holder holder;
    };
    for (const Row& row : {Row{"fstat", Holder::pipe}, Row{"lseek", Holder::file},
                           Row{"getsockopt", Holder::stream_socket}}) {
        SCOPED_TRACE(testing::Message() << row.call << " refused on a " << name_of(row.holder));
        DescriptorSource stream{row.holder, numbers(1, 13, " ") + "rest", fed_by_a_child};
        std::vector<std::string> words = command(program());
        words.insert(words.begin(), {std::string{built::refuse_call_path}, row.call});
        const Outcome outcome = run(words, "", {.input = Stream::from(stream.descriptor())});
        EXPECT_EQ(outcome.output, "10\n9\n8\n");
        EXPECT_EQ(outcome.error, read_error_line(program(), EPERM));
        EXPECT_EQ(outcome.exit_status(), 1);
        EXPECT_EQ(rest_of(stream), "11 12 13 rest");
    }
}

// A receive timeout ends the wait as it ends a plain read: a read error,
// after the Report of what came.
TEST_P(NextReader, ReceiveTimeoutIsAReadError) {
    const ConnectedEnds ends{socket_pair(SOCK_STREAM)};
    const timeval timeout{0, 300000};
    ASSERT_EQ(::setsockopt(ends.read_end(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout), 0);
    write_all(ends.write_end(), "1 2 3");
    const Outcome outcome = run(command(program()), "", {.input = Stream::from(ends.read_end())});
    EXPECT_EQ(outcome.output, "3\n2\n1\n");
    EXPECT_EQ(outcome.error, read_error_line(program(), EAGAIN));
    EXPECT_EQ(outcome.exit_status(), 1);
}

// A send timeout on a full socket ends the write as a plain write ends,
// with a write error, not with a wait for ever.
TEST_P(NextReader, SendTimeoutIsAWriteError) {
    const ConnectedEnds ends{socket_pair(SOCK_STREAM)};
    ASSERT_EQ(::fcntl(ends.write_end(), F_SETFL, O_NONBLOCK), 0);
    const std::string filler(4096, '.');
    while (::write(ends.write_end(), filler.data(), filler.size()) > 0) {
    }
    ASSERT_EQ(errno, EAGAIN);
    ASSERT_EQ(::fcntl(ends.write_end(), F_SETFL, 0), 0);
    const timeval timeout{0, 300000};
    ASSERT_EQ(::setsockopt(ends.write_end(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout), 0);
    const Outcome outcome =
        run(command(program()), "1 2 3 4 5 6 7 8 9 10", {.output = Stream::from(ends.write_end())});
    EXPECT_EQ(outcome.error, error_line(program(), "write", EAGAIN));
    EXPECT_EQ(outcome.exit_status(), 1);
}

// A file-size limit that the Report crosses: the write that it cuts short
// is made again for the rest, which the limit refuses, and that is told.
TEST_P(NextReader, FileSizeLimitThatCutsTheReportIsAWriteError) {
    const std::string path = "ranks-limited-" + std::string{program().name};
    const std::string filled(511, '.');  // one byte short of the limit of 512
    write_file(path, filled);
    const Outcome outcome =
        run(after_shell_steps("trap '' XFSZ && ulimit -f 1", command(program())),
            "1 2 3 4 5 6 7 8 9 10", {.output = Stream::opened(path, O_WRONLY | O_APPEND)});
    EXPECT_EQ(outcome.error, error_line(program(), "write", EFBIG));
    EXPECT_EQ(outcome.exit_status(), 1);
    if (const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); file >= 0) {
        EXPECT_EQ(read_to_end(file), filled + "1");
        static_cast<void>(::close(file));
    }
    static_cast<void>(::unlink(path.c_str()));
}

// Numbers for direct input, after so many blanks: more than one block, and
// one window, in whole sectors of any size up to 4096 bytes.
[[nodiscard]] std::string numbers_in_whole_sectors(std::size_t blanks = 0) {
    std::string text = std::string(blanks, ' ') + numbers(1, 1500, " ");
    text.resize((text.size() / 4096 + 1) * 4096, ' ');
    return text;
}

// A file opened with O_DIRECT is read in whole aligned blocks, and the next
// reader, which starts where the last one left off, anywhere in a block,
// reads on from there.
TEST_P(NextReader, FileOpenedForDirectInputLeavesTheRest) {
    const std::string path = "ranks-direct-" + std::string{program().name};
    write_file(path, numbers_in_whole_sectors());
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
    static_cast<void>(::unlink(path.c_str()));
    if (file < 0) {
        GTEST_SKIP() << "this file system does not open files for direct input";
    }
    for (const std::string_view report : {"10\n9\n8\n"sv, "20\n19\n18\n"sv}) {
        EXPECT_EQ(run_on(file), report);
    }
    EXPECT_EQ(::lseek(file, 0, SEEK_CUR), static_cast<off_t>(numbers(1, 20, " ").size() - 1));
    static_cast<void>(::close(file));
}

// A loop device with sectors of 4096 bytes over a file, for as long as it
// lives; its path is empty where none can be set up (no losetup, no loop
// devices, not allowed), and a test that needs one skips.
class LoopDevice {
  public:
    explicit LoopDevice(const std::string& backing_file) {
        Pipe printed;
        const pid_t child =
            spawn({{losetup, "--find", "--show", "--sector-size", "4096", backing_file},
                   Stream::opened("/dev/null", O_RDONLY),
                   Stream::from(printed.write_end()),
                   Stream::opened("/dev/null", O_WRONLY)});
        printed.close_write_end();
        const std::string shown = read_to_end(printed.read_end());
        const int status = wait_for(child);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && shown.ends_with('\n')) {
            path_ = shown.substr(0, shown.size() - 1);
        }
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;
    LoopDevice(LoopDevice&&) = delete;
    LoopDevice& operator=(LoopDevice&&) = delete;
    ~LoopDevice() {
        if (!path_.empty()) {
            static_cast<void>(wait_for(spawn({{losetup, "--detach", path_},
                                              Stream::opened("/dev/null", O_RDONLY),
                                              Stream::opened("/dev/null", O_WRONLY),
                                              Stream::opened("/dev/null", O_WRONLY)})));
        }
    }

    [[nodiscard]] const std::string& path() const noexcept { return path_; }

  private:
    static constexpr const char* losetup = "/sbin/losetup";

    std::string path_;
};

// A device of 4096-byte sectors takes direct reads only into storage and
// from offsets aligned to 4096 bytes: read there as a file is. The second
// reader starts past the first sector, where a smaller alignment would
// not do.
TEST_P(NextReader, DeviceOfLargeSectorsOpenedForDirectInputLeavesTheRest) {
    const std::string backing_file = "ranks-sectors-" + std::string{program().name};
    constexpr std::size_t blanks = 5000;
    write_file(backing_file, numbers_in_whole_sectors(blanks));
    const LoopDevice device{backing_file};
    static_cast<void>(::unlink(backing_file.c_str()));
    if (device.path().empty()) {
        GTEST_SKIP() << "no loop device can be set up here";
    }
    const int input = ::open(device.path().c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
    if (input < 0) {
        GTEST_SKIP() << "the loop device cannot be opened for direct input";
    }
    for (const std::string_view report : {"10\n9\n8\n"sv, "20\n19\n18\n"sv}) {
        EXPECT_EQ(run_on(input), report);
    }
    EXPECT_EQ(::lseek(input, 0, SEEK_CUR),
              static_cast<off_t>(blanks + numbers(1, 20, " ").size() - 1));
    static_cast<void>(::close(input));
}

// Another process may set O_NONBLOCK on the open file that the program
// shares; the program waits as on a blocking stream: a pipe, and a packet
// socket, whose peek offset may be set.
TEST_P(NextReader, NonBlockingInputFilledLateIsWaitedFor) {
    struct Row {
        const char* name;
        std::optional<int> peek_offset;  // empty: a pipe
    };
    for (const Row& row : {Row{"pipe", {}}, Row{"packet socket", -1},
                           Row{"packet socket, peek offset set", PeekOffsetSocket::usual_offset}}) {
        SCOPED_TRACE(row.name);
        std::optional<ConnectedEnds> pipe;
        std::optional<PeekOffsetSocket> socket;
        if (row.peek_offset) {
            socket.emplace(SOCK_SEQPACKET, *row.peek_offset);
            if (!socket->why_not().empty()) {
                continue;  // as where an emulator does not pass the option on
            }
        } else {
            pipe.emplace(Holder::pipe);
        }
        ConnectedEnds& input = row.peek_offset ? *socket : *pipe;
        ASSERT_EQ(::fcntl(input.read_end(), F_SETFL, O_NONBLOCK), 0);
        const pid_t late_writer =
            feed_from_a_child(::dup(input.write_end()), "5 -2 17 8 8 0 3 99 -40 1\n", 300ms);
        input.close_write_end();
        const std::string report = run_on(input.read_end());
        EXPECT_EQ(wait_for(late_writer), 0);
        EXPECT_EQ(report, "99\n17\n8\n");
    }
}

TEST_P(NextReader, NonBlockingOutputFullUntilLateIsWaitedFor) {
    Pipe output;
    ASSERT_EQ(::fcntl(output.write_end(), F_SETFL, O_NONBLOCK), 0);
    const std::string filler(4096, '.');
    std::size_t filled = 0;
    for (ssize_t count = 0;
         (count = ::write(output.write_end(), filler.data(), filler.size())) > 0;) {
        filled += static_cast<std::size_t>(count);
    }
    ASSERT_EQ(errno, EAGAIN);

    Pipe input;
    Pipe error;
    write_all(input.write_end(), "5 -2 17 8 8 0 3 99 -40 1\n");
    input.close_write_end();
    const pid_t child = spawn({command(program()), Stream::from(input.read_end()),
                               Stream::from(output.write_end()), Stream::from(error.write_end())});
    output.close_write_end();
    error.close_write_end();
    std::this_thread::sleep_for(300ms);

    const std::string written = read_to_end(output.read_end());
    const int status = wait_for(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_to_end(error.read_end()), "");
    ASSERT_GE(written.size(), filled);
    EXPECT_EQ(written.substr(filled), "99\n17\n8\n");
}

}  // namespace
