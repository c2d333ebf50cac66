#pragma once

// Windows' own files and pipes, as a Windows program hands them to the
// programs, and the programs started on them.

#include <windows.h>
#include <winsock2.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "windows/handle_input_room.hpp"

// A handle, closed when it goes.
class OwnedHandle {
  public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) noexcept : handle_{handle} {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    OwnedHandle(OwnedHandle&& other) noexcept : handle_{other.release()} {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept;
    ~OwnedHandle() { reset(); }

    [[nodiscard]] HANDLE get() const noexcept { return handle_; }
    [[nodiscard]] HANDLE release() noexcept;
    void reset() noexcept;

  private:
    HANDLE handle_ = nullptr;
};

// Both ends of an anonymous pipe that holds about size bytes (0: the
// system's own size), the read end first, neither inheritable.
[[nodiscard]] std::pair<OwnedHandle, OwnedHandle> anonymous_pipe(DWORD size = 0);

// SetNamedPipeHandleState: PIPE_NOWAIT makes the end non-blocking.
void set_pipe_mode(HANDLE handle, DWORD mode);

// Lets a child started from here inherit the handle.
void make_inheritable(HANDLE handle);

// Both ends of a loopback connection of this type, SOCK_STREAM (TCP) or
// SOCK_DGRAM (UDP), closed with it; the reading end inheritable.
class LoopbackSockets {
  public:
    explicit LoopbackSockets(int type);
    LoopbackSockets(const LoopbackSockets&) = delete;
    LoopbackSockets& operator=(const LoopbackSockets&) = delete;
    LoopbackSockets(LoopbackSockets&&) = delete;
    LoopbackSockets& operator=(LoopbackSockets&&) = delete;
    ~LoopbackSockets();

    [[nodiscard]] HANDLE read_end() const noexcept {
        return reinterpret_cast<HANDLE>(read_end_);  // NOLINT(*-reinterpret-cast)
    }

    // Sends the bytes, as one datagram of a datagram socket.
    void send(std::string_view bytes) const;

    // Ends the stream, as its writer's close does.
    void close_write_end() noexcept;

    // What is left: a stream's bytes to its end, or each datagram held.
    [[nodiscard]] std::vector<std::string> left() const;

  private:
    int type_;
    SOCKET read_end_ = INVALID_SOCKET;
    SOCKET write_end_ = INVALID_SOCKET;
};

// What holds the bytes: a file, an anonymous pipe (CreatePipe), a named
// pipe (CreateNamedPipe), a loopback stream socket whose writer has sent
// them all and ended, or one of these written a few bytes at a time,
// with pauses between: an anonymous pipe; an anonymous pipe and a named
// pipe whose read end is non-blocking (PIPE_NOWAIT); a message pipe read in
// message mode, each few bytes a message.
enum class WindowsHolder {
    file,
    anonymous_pipe,
    named_pipe,
    slow_pipe,
    non_blocking_pipe,
    non_blocking_named_pipe,
    message_pipe,
    stream_socket,
};

[[nodiscard]] const char* name_of(WindowsHolder holder) noexcept;

// Each kind of handle input that the tests read through, listed once, with
// what holds its bytes: a file for a file, and for a console's lines or a
// mailslot's messages, each read whole as it comes; a pipe for the others.
// A pipe that cannot be looked at is read a byte at a time, and tells the
// byte that it lost; a console out of line mode gives its keys, which are
// the reader's.
struct TestedHandleKind {
    console::HandlePlacement placement;
    const char* name;
    WindowsHolder holder;
};

inline constexpr std::array tested_handle_kinds{
    TestedHandleKind{{console::HandleKind::file}, "file", WindowsHolder::file},
    TestedHandleKind{{console::HandleKind::pipe}, "pipe", WindowsHolder::anonymous_pipe},
    TestedHandleKind{{console::HandleKind::byte_by_byte, ENOSYS},
                     "pipe, byte by byte",
                     WindowsHolder::anonymous_pipe},
    TestedHandleKind{
        {console::HandleKind::byte_by_byte}, "keys, byte by byte", WindowsHolder::anonymous_pipe},
    TestedHandleKind{{console::HandleKind::line_console}, "read whole", WindowsHolder::file},
    TestedHandleKind{
        {console::HandleKind::stream_socket}, "stream socket", WindowsHolder::stream_socket},
};

// The row of a kind that the table lists; any other ends the test program.
[[nodiscard]] const TestedHandleKind& tested(console::HandleKind kind) noexcept;

[[nodiscard]] inline const char* name_of(console::HandleKind kind) noexcept {
    return tested(kind).name;
}

// The name of a placement's row.
[[nodiscard]] const char* name_of(const console::HandlePlacement& placement) noexcept;

// The bytes behind one inheritable handle that the programs read in turn. A
// pipe is written by a thread of this process, which closes its end after
// the last byte.
class WindowsSource {
  public:
    WindowsSource(WindowsHolder holder, std::string bytes);
    WindowsSource(const WindowsSource&) = delete;
    WindowsSource& operator=(const WindowsSource&) = delete;
    WindowsSource(WindowsSource&&) = delete;
    WindowsSource& operator=(WindowsSource&&) = delete;
    ~WindowsSource();

    [[nodiscard]] HANDLE handle() const noexcept {
        return sockets_ ? sockets_->read_end() : read_end_.get();
    }

    // Reads what is left, as the next reader of the handle would, once the
    // writer has finished.
    [[nodiscard]] std::string rest();

  private:
    static DWORD WINAPI write_all(void* source);

    std::string bytes_;
    bool slowly_ = false;
    bool non_blocking_ = false;
    OwnedHandle read_end_;
    OwnedHandle write_end_;
    OwnedHandle writer_;
    std::optional<LoopbackSockets> sockets_;
};

// A mailslot of its own that holds these messages, its read end
// inheritable. A read of it that finds no message fails at once, where it
// would wait for ever.
class Mailslot {
  public:
    explicit Mailslot(const std::vector<std::string>& messages);

    [[nodiscard]] HANDLE read_end() const noexcept { return read_end_.get(); }

    // Writes one more message.
    void send(std::string_view message) const;

    // Takes every message that it holds, in turn.
    [[nodiscard]] std::vector<std::string> messages_left() const;

  private:
    std::string name_;
    OwnedHandle read_end_;
};

// The console of this process, CONIN$, in this mode, its keys typed ahead
// as key events, one a character; inheritable. It goes back to its own
// mode when it goes. The keys that no reader took stay in it.
class TypedConsole {
  public:
    TypedConsole(DWORD mode, std::string_view keys);
    TypedConsole(const TypedConsole&) = delete;
    TypedConsole& operator=(const TypedConsole&) = delete;
    TypedConsole(TypedConsole&&) = delete;
    TypedConsole& operator=(TypedConsole&&) = delete;
    ~TypedConsole();

    [[nodiscard]] HANDLE handle() const noexcept { return input_.get(); }

    // Takes the keys still typed ahead, as their characters.
    [[nodiscard]] std::string keys_left() const;

  private:
    OwnedHandle input_;
    DWORD own_mode_ = 0;
};

// Reads until the end, as the next reader would.
[[nodiscard]] std::string read_to_end(HANDLE handle);

// A file of the test's that holds the bytes, deleted when it goes.
class TemporaryFile {
  public:
    explicit TemporaryFile(std::string_view bytes);
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    TemporaryFile(TemporaryFile&&) = delete;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile() { DeleteFileA(path_.c_str()); }

    [[nodiscard]] const std::string& path() const noexcept { return path_; }

  private:
    std::string path_;
};

// Where a program's standard output goes: a pipe that the test reads, no
// handle at all, or a handle of the test's.
struct OutputTo {
    enum class Kind { captured, none, handle } kind = Kind::captured;
    HANDLE handle = nullptr;
};

struct WindowsRun {
    std::optional<DWORD> status;  // empty if the program could not be started
    std::string output;
    std::string error;
};

// Starts the program with these standard streams and waits for it.
[[nodiscard]] WindowsRun run_program(std::string_view program, HANDLE input, OutputTo output = {});

// A file of the test's, opened for writing, inheritable: the Linux device
// /dev/full, say, as Wine names it.
[[nodiscard]] OwnedHandle opened_for_writing(const std::string& path);
