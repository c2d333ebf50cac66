/*
 * Makes real Windows inputs filled with known bytes, starts programs on them, and collects what
 * the programs left unread. Each maker creates its object, fills it or starts a thread that does,
 * and marks the reading end inheritable so that a child process can use it. The reader's side is
 * then drained by a method that knows how that kind of object signals its end. Failed system calls
 * in the makers become exceptions through one helper, while handles are held by an owning type
 * that closes them on the way out.
 */
#include "windows_handles.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// Reads the thread's last error only after the condition has been evaluated, so the condition must
// end with the call that failed: another Windows call in between could replace the number.
void require(bool done, const char* what) {
    if (!done) {
        throw std::runtime_error(std::string{what} + ": Windows error " +
                                 std::to_string(GetLastError()));
    }
}

// The server end of a named pipe, for writing, and a client end, for
// reading, which may set its own mode.
[[nodiscard]] std::pair<OwnedHandle, OwnedHandle> named_pipe(DWORD type = PIPE_TYPE_BYTE) {
    // The process id keeps parallel test programs apart and the count keeps the pipes of one
    // program apart: process 1234 gets names ending in 1234-1, then 1234-2.
    static int count = 0;
    const std::string name = "\\\\.\\pipe\\ranks-test-" + std::to_string(GetCurrentProcessId()) +
                             "-" + std::to_string(++count);
    OwnedHandle server{CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, type | PIPE_WAIT, 1,
                                        65536, 65536, 0, nullptr)};
    require(server.get() != INVALID_HANDLE_VALUE, "CreateNamedPipe");
    // The client can open the pipe as soon as the server end exists, so one thread can make both
    // ends. FILE_WRITE_ATTRIBUTES is there because set_pipe_mode fails on a handle opened with
    // GENERIC_READ alone.
    OwnedHandle client{CreateFileA(name.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    require(client.get() != INVALID_HANDLE_VALUE, "CreateFile of a named pipe");
    // The client reads, so it goes first, in the same order as the ends of anonymous_pipe.
    return {std::move(client), std::move(server)};
}

[[nodiscard]] OwnedHandle temporary_file(std::string_view bytes) {
    std::array<char, MAX_PATH> folder{};
    std::array<char, MAX_PATH> path{};
    require(GetTempPathA(folder.size(), folder.data()) != 0 &&
                GetTempFileNameA(folder.data(), "rnk", 0, path.data()) != 0,
            "GetTempFileName");
    // GetTempFileName has already created an empty file of this name, hence CREATE_ALWAYS rather
    // than CREATE_NEW. The system deletes the file when the last handle to it closes, a child's
    // inherited one included.
    OwnedHandle file{CreateFileA(path.data(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr)};
    require(file.get() != INVALID_HANDLE_VALUE, "CreateFile");
    DWORD written = 0;
    require(bytes.empty() || (WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                        &written, nullptr) != FALSE &&
                              written == bytes.size()),
            "WriteFile");
    // The write left the file pointer after the last byte, and an inherited handle shares that
    // pointer, so without this step a reader would find the end at once.
    require(SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN) == 0, "SetFilePointer");
    return file;
}

}  // namespace

void make_inheritable(HANDLE handle) {
    require(SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) != FALSE,
            "SetHandleInformation");
}

std::pair<OwnedHandle, OwnedHandle> anonymous_pipe(DWORD size) {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    // With no security attributes neither end is inheritable. Callers mark just the end that a
    // child needs, as a stray copy of the write end in a child would keep the reader from seeing
    // the end.
    require(CreatePipe(&read_end, &write_end, nullptr, size) != FALSE, "CreatePipe");
    return {OwnedHandle{read_end}, OwnedHandle{write_end}};
}

void set_pipe_mode(HANDLE handle, DWORD mode) {
    require(SetNamedPipeHandleState(handle, &mode, nullptr, nullptr) != FALSE,
            "SetNamedPipeHandleState");
}

std::string read_to_end(HANDLE handle) {
    std::string text;
    std::array<char, 4096> chunk{};
    DWORD count = 0;
    // A pipe whose writer has closed makes ReadFile fail, while a file at its end gives a count of
    // 0; both stop the loop. Any other failure also counts as the end, and the text read so far is
    // returned.
    while (ReadFile(handle, chunk.data(), chunk.size(), &count, nullptr) != FALSE && count > 0) {
        text.append(chunk.data(), count);
    }
    return text;
}

const char* name_of(const console::HandlePlacement& placement) noexcept {
    // Both fields must match because byte_by_byte has two rows: with ENOSYS it is "pipe, byte by
    // byte", and without a reason it is "keys, byte by byte".
    const auto* const row = std::find_if(
        tested_handle_kinds.begin(), tested_handle_kinds.end(), [&](const TestedHandleKind& each) {
            return each.placement.kind == placement.kind &&
                   each.placement.cannot_leave_because == placement.cannot_leave_because;
        });
    return row != tested_handle_kinds.end() ? row->name : "a placement that no row lists";
}

const TestedHandleKind& tested(console::HandleKind kind) noexcept {
    // Compares the kind alone and takes the first match, so byte_by_byte gives the row with
    // ENOSYS. The order of the table's rows matters here.
    const auto* const row =
        std::find_if(tested_handle_kinds.begin(), tested_handle_kinds.end(),
                     [kind](const TestedHandleKind& each) { return each.placement.kind == kind; });
    if (row == tested_handle_kinds.end()) {
        static_cast<void>(
            std::fputs("a kind of handle input that no test reads through\n", stderr));
        std::abort();
    }
    return *row;
}

OwnedHandle& OwnedHandle::operator=(OwnedHandle&& other) noexcept {
    // Without this check, moving a handle onto itself would close it. Otherwise the old handle is
    // closed before the new one is taken, and the other object is left with null.
    if (this != &other) {
        reset();
        handle_ = other.release();
    }
    return *this;
}

HANDLE OwnedHandle::release() noexcept {
    return std::exchange(handle_, nullptr);
}

void OwnedHandle::reset() noexcept {
    // Both values mean that there is nothing to close: CreateFile reports failure with
    // INVALID_HANDLE_VALUE, CreateThread with null. Callers here wrap a result before they check
    // it, so either can be held.
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_);
    }
    handle_ = nullptr;
}

const char* name_of(WindowsHolder holder) noexcept {
    switch (holder) {
        case WindowsHolder::file:
            return "file";
        case WindowsHolder::anonymous_pipe:
            return "anonymous pipe";
        case WindowsHolder::named_pipe:
            return "named pipe";
        case WindowsHolder::non_blocking_pipe:
            return "non-blocking pipe, written slowly";
        case WindowsHolder::non_blocking_named_pipe:
            return "non-blocking named pipe, written slowly";
        case WindowsHolder::message_pipe:
            return "message pipe, written slowly";
        case WindowsHolder::stream_socket:
            return "stream socket";
        case WindowsHolder::slow_pipe:
            // Leaves the switch for the return below it, which also gives a value outside the
            // enumeration a name.
            break;
    }
    return "slowly written pipe";
}

// The slow holders are found by exclusion: a new enumerator is written slowly unless it is added
// to this list.
WindowsSource::WindowsSource(WindowsHolder holder, std::string bytes)
    : bytes_{std::move(bytes)},
      slowly_{holder != WindowsHolder::file && holder != WindowsHolder::anonymous_pipe &&
              holder != WindowsHolder::named_pipe && holder != WindowsHolder::stream_socket},
      non_blocking_{holder == WindowsHolder::non_blocking_pipe ||
                    holder == WindowsHolder::non_blocking_named_pipe} {
    if (holder == WindowsHolder::file) {
        read_end_ = temporary_file(bytes_);
    } else if (holder == WindowsHolder::stream_socket) {
        sockets_.emplace(SOCK_STREAM);
        // No reader is at work yet, so the connection itself has to take all the bytes. The
        // sockets have made their reading end inheritable already, and read_end_ stays null, so
        // this branch returns before the last step.
        sockets_->send(bytes_);
        sockets_->close_write_end();
        return;
    } else {
        const bool named =
            holder == WindowsHolder::named_pipe || holder == WindowsHolder::non_blocking_named_pipe;
        auto [read_end, write_end] = holder == WindowsHolder::message_pipe
                                         ? named_pipe(PIPE_TYPE_MESSAGE)
                                     : named ? named_pipe()
                                             : anonymous_pipe();
        read_end_ = std::move(read_end);
        write_end_ = std::move(write_end);
        if (holder == WindowsHolder::message_pipe) {
            // A message pipe's client starts out in byte mode, where one read may join several
            // messages; in message mode a read stops where a message does.
            set_pipe_mode(read_end_.get(), PIPE_READMODE_MESSAGE | PIPE_WAIT);
        } else if (non_blocking_) {
            set_pipe_mode(read_end_.get(), PIPE_READMODE_BYTE | PIPE_NOWAIT);
        }
        // A thread does the writing because a pipe holds a limited amount: a longer text would
        // block this thread before any reader had started. It starts last, as it uses bytes_,
        // slowly_ and write_end_ through this object, which therefore cannot be copied or moved.
        writer_ =
            OwnedHandle{CreateThread(nullptr, 0, &WindowsSource::write_all, this, 0, nullptr)};
        require(writer_.get() != nullptr, "CreateThread");
    }
    make_inheritable(read_end_.get());
}

WindowsSource::~WindowsSource() {
    // Drains the pipe even if nobody wants the text: the writer may be blocked on a full pipe, and
    // it must finish before the members that it uses go.
    static_cast<void>(rest());
}

std::string WindowsSource::rest() {
    if (sockets_) {
        return sockets_->left().front();
    }
    if (non_blocking_) {
        // The programs are done with it: the test reads it as a blocking pipe.
        set_pipe_mode(read_end_.get(), PIPE_READMODE_BYTE | PIPE_WAIT);
        // In non-blocking mode a read of a pipe that is empty for the moment fails, and
        // read_to_end would take that for the end while the writer was still at work.
        non_blocking_ = false;
    }
    std::string text = read_to_end(read_end_.get());
    // The wait comes after the reading; the other way round, a writer blocked on a full pipe would
    // never finish. A file has no writer, and a second call finds none either.
    if (writer_.get() != nullptr) {
        WaitForSingleObject(writer_.get(), INFINITE);
        writer_.reset();
    }
    return text;
}

DWORD WINAPI WindowsSource::write_all(void* source) {
    auto& self = *static_cast<WindowsSource*>(source);
    std::string_view bytes = self.bytes_;
    // Slowly: in 64 pieces or fewer, and none longer than 7 bytes below 448.
    const std::size_t piece =
        self.slowly_ ? std::max<std::size_t>(7, bytes.size() / 64) : bytes.size();
    // Slowly, 20 bytes go as 7, 7 and 6, with a pause before each. An empty text skips the loop
    // and just closes the end. A failed write, as when the reader has closed its end, gives up the
    // remaining bytes.
    while (!bytes.empty()) {
        if (self.slowly_) {
            Sleep(2);
        }
        DWORD written = 0;
        const auto size = static_cast<DWORD>(std::min(piece, bytes.size()));
        if (WriteFile(self.write_end_.get(), bytes.data(), size, &written, nullptr) == FALSE) {
            break;
        }
        bytes.remove_prefix(written);
    }
    // Closing this end is what lets the reader see the end of the pipe. The constructor's thread
    // leaves write_end_ alone once the writer runs, until it has waited for it.
    self.write_end_.reset();
    return 0;
}

WindowsRun run_program(std::string_view program, HANDLE input, OutputTo output) {
    auto [output_read, output_write] = anonymous_pipe();
    auto [error_read, error_write] = anonymous_pipe();
    // Only the write ends go to the child. The call below lets it inherit every inheritable handle
    // of this process, so the read ends must stay out of that set.
    make_inheritable(output_write.get());
    make_inheritable(error_write.get());
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output.kind == OutputTo::Kind::captured ? output_write.get()
                         : output.kind == OutputTo::Kind::handle ? output.handle
                                                                 : nullptr;
    startup.hStdError = error_write.get();
    // The quotes keep a path with spaces as one argument, and CreateProcess wants a command line
    // in a buffer that it may write to.
    std::string command_line = '"' + std::string{program} + '"';
    PROCESS_INFORMATION process{};
    const bool started =
        CreateProcessA(std::string{program}.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                       nullptr, nullptr, &startup, &process) != FALSE;
    // These copies must be closed before the reading below: while this process held a write end,
    // read_to_end would wait for ever, even after the child had ended.
    output_write.reset();
    error_write.reset();
    if (!started) {
        return {};
    }
    const OwnedHandle thread{process.hThread};
    const OwnedHandle child{process.hProcess};
    WindowsRun run;
    // The pipes are read before the wait, since a child that fills a pipe would stop there and
    // never exit.
    run.output = read_to_end(output_read.get());
    run.error = read_to_end(error_read.get());
    WaitForSingleObject(child.get(), INFINITE);
    DWORD status = 0;
    if (GetExitCodeProcess(child.get(), &status) != FALSE) {
        run.status = status;
    }
    return run;
}

// Unlike temporary_file, this keeps a path and no handle: the file is closed when the constructor
// ends, so that others can open it by name, and the destructor deletes it by that name.
TemporaryFile::TemporaryFile(std::string_view bytes) {
    std::array<char, MAX_PATH> folder{};
    std::array<char, MAX_PATH> name{};
    require(GetTempPathA(folder.size(), folder.data()) != 0 &&
                GetTempFileNameA(folder.data(), "rnk", 0, name.data()) != 0,
            "GetTempFileName");
    path_ = name.data();
    const OwnedHandle file{CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr)};
    DWORD written = 0;
    require(
        file.get() != INVALID_HANDLE_VALUE &&
            (bytes.empty() || (WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                         &written, nullptr) != FALSE &&
                               written == bytes.size())),
        "writing a temporary file");
}

OwnedHandle opened_for_writing(const std::string& path) {
    // The attributes make the handle inheritable from the start, so make_inheritable is not
    // needed. OPEN_EXISTING never creates the file: a path that does not exist throws.
    SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
    OwnedHandle file{CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherited, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    require(file.get() != INVALID_HANDLE_VALUE, "CreateFile for writing");
    return file;
}

namespace {

// A mailslot's name of its own, for each one this process makes.
[[nodiscard]] std::string new_mailslot_name() {
    static int made = 0;
    return "\\\\.\\mailslot\\ranks-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(++made);
}

}  // namespace

Mailslot::Mailslot(const std::vector<std::string>& messages) : name_{new_mailslot_name()} {
    // The first zero allows messages of any size, the second makes a read of an empty mailslot
    // return without waiting. The slot must exist before the first send, which opens it by name.
    read_end_ = OwnedHandle{CreateMailslotA(name_.c_str(), 0, 0, nullptr)};
    require(read_end_.get() != INVALID_HANDLE_VALUE, "cannot make a mailslot");
    for (const std::string& message : messages) {
        send(message);
    }
    make_inheritable(read_end_.get());
}

// Opens a write end for each message and closes it again. One WriteFile makes one message, so a
// message is never split over several calls.
void Mailslot::send(std::string_view message) const {
    const OwnedHandle write_end{CreateFileA(name_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    require(write_end.get() != INVALID_HANDLE_VALUE, "cannot open a mailslot to write");
    DWORD written = 0;
    require(WriteFile(write_end.get(), message.data(), static_cast<DWORD>(message.size()), &written,
                      nullptr) != FALSE &&
                written == message.size(),
            "cannot write to a mailslot");
}

std::vector<std::string> Mailslot::messages_left() const {
    std::vector<std::string> left;
    DWORD next = 0;
    // Asks for the size first, because a read into a buffer smaller than the next message fails.
    // An empty message has size 0 and is kept; only MAILSLOT_NO_MESSAGE ends the loop.
    while (GetMailslotInfo(read_end_.get(), nullptr, &next, nullptr, nullptr) != FALSE &&
           next != MAILSLOT_NO_MESSAGE) {
        std::string message(next, '\0');
        DWORD count = 0;
        require(ReadFile(read_end_.get(), message.data(), next, &count, nullptr) != FALSE,
                "cannot read a mailslot");
        message.resize(count);
        left.push_back(message);
    }
    return left;
}

namespace {

[[nodiscard]] INPUT_RECORD key_down(char character) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = TRUE;
    record.Event.KeyEvent.wRepeatCount = 1;
    // Only a carriage return gets a key code, that of Enter; any other character travels in the
    // character field alone.
    record.Event.KeyEvent.wVirtualKeyCode = character == '\r' ? VK_RETURN : 0;
    record.Event.KeyEvent.uChar.AsciiChar = character;
    return record;
}

}  // namespace

TypedConsole::TypedConsole(DWORD mode, std::string_view keys)
    : input_{CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr)} {
    require(input_.get() != INVALID_HANDLE_VALUE, "CreateFile of CONIN$: no console");
    // The old mode is saved before it is changed, as the destructor puts it back. The flush then
    // drops earlier events, so that the buffer starts with the keys given here.
    require(GetConsoleMode(input_.get(), &own_mode_) != FALSE, "GetConsoleMode");
    require(FlushConsoleInputBuffer(input_.get()) != FALSE &&
                SetConsoleMode(input_.get(), mode) != FALSE,
            "SetConsoleMode");
    std::vector<INPUT_RECORD> records;
    std::transform(keys.begin(), keys.end(), std::back_inserter(records), key_down);
    DWORD written = 0;
    require(WriteConsoleInputA(input_.get(), records.data(), static_cast<DWORD>(records.size()),
                               &written) != FALSE &&
                written == records.size(),
            "WriteConsoleInput");
    make_inheritable(input_.get());
}

TypedConsole::~TypedConsole() {
    // The handle is still open here, as members are destroyed after the destructor's body.
    SetConsoleMode(input_.get(), own_mode_);
}

std::string TypedConsole::keys_left() const {
    std::string keys;
    DWORD held = 0;
    // The count is checked before each read because ReadConsoleInput waits when the buffer is
    // empty.
    while (GetNumberOfConsoleInputEvents(input_.get(), &held) != FALSE && held != 0) {
        INPUT_RECORD record{};
        DWORD taken = 0;
        require(ReadConsoleInputA(input_.get(), &record, 1, &taken) != FALSE, "ReadConsoleInput");
        // The console adds events of its own, which are no characters.
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown != FALSE &&
            record.Event.KeyEvent.uChar.AsciiChar != 0) {
            keys += record.Event.KeyEvent.uChar.AsciiChar;
        }
    }
    return keys;
}

namespace {

// Sets the caller's variable to INVALID_SOCKET, so closing it again does nothing.
void close_socket(SOCKET& socket) noexcept {
    if (socket != INVALID_SOCKET) {
        static_cast<void>(closesocket(socket));
        socket = INVALID_SOCKET;
    }
}

// The port stays 0, which makes bind choose a free one.
[[nodiscard]] sockaddr_in loopback() noexcept {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

LoopbackSockets::LoopbackSockets(int type) : type_{type} {
    // Winsock is started once for the process, however many pairs are made; a failure is
    // remembered too, and makes each later constructor throw.
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    require(started, "WSAStartup");
    sockaddr_in address = loopback();
    int size = sizeof address;
    auto* const generic = reinterpret_cast<sockaddr*>(&address);  // NOLINT(*-reinterpret-cast)
    // Sockets made without overlapped input, as a shell's redirection would
    // hand one over, so that ReadFile and recv both work on them.
    const auto plain_socket = [type] { return WSASocketA(AF_INET, type, 0, nullptr, 0, 0); };
    if (type == SOCK_STREAM) {
        SOCKET listening = plain_socket();
        // The order matters: bind picks the port, and getsockname writes it into the address,
        // which the connect below then uses.
        require(listening != INVALID_SOCKET && bind(listening, generic, size) == 0 &&
                    listen(listening, 1) == 0 && getsockname(listening, generic, &size) == 0,
                "cannot listen on the loopback");
        write_end_ = plain_socket();
        require(write_end_ != INVALID_SOCKET && connect(write_end_, generic, size) == 0,
                "cannot connect over the loopback");
        // The connect has already succeeded by now, as the listening socket's queue completes it
        // before accept is called; so one thread can do both sides. Closing the listening socket
        // leaves the accepted connection open.
        read_end_ = accept(listening, nullptr, nullptr);
        close_socket(listening);
    } else {
        read_end_ = plain_socket();
        require(read_end_ != INVALID_SOCKET && bind(read_end_, generic, size) == 0 &&
                    getsockname(read_end_, generic, &size) == 0,
                "cannot bind on the loopback");
        write_end_ = plain_socket();
        // For a datagram socket, connect exchanges nothing; it fixes the destination, so that send
        // needs no address.
        require(write_end_ != INVALID_SOCKET && connect(write_end_, generic, size) == 0,
                "cannot aim a datagram socket");
    }
    require(read_end_ != INVALID_SOCKET, "cannot accept a connection");
    make_inheritable(read_end());
}

LoopbackSockets::~LoopbackSockets() {
    close_socket(read_end_);
    close_socket(write_end_);
}

void LoopbackSockets::send(std::string_view bytes) const {
    // The leading colons pick Winsock's function instead of this method. A partial send counts as
    // a failure.
    require(::send(write_end_, bytes.data(), static_cast<int>(bytes.size()), 0) ==
                static_cast<int>(bytes.size()),
            "cannot send");
    if (type_ == SOCK_DGRAM) {
        Sleep(1);  // on its way before the next
    }
}

// Ends only the sending direction, and the socket itself stays open until the destructor.
// Datagrams have no end of stream, so for them this does nothing.
void LoopbackSockets::close_write_end() noexcept {
    if (type_ == SOCK_STREAM) {
        static_cast<void>(shutdown(write_end_, SD_SEND));
    }
}

std::vector<std::string> LoopbackSockets::left() const {
    std::vector<std::string> found;
    std::string stream;
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(read_end_, &readable);
        timeval none{0, 100000};
        // Waits at most 100000 microseconds, a tenth of a second, for more; silence that long
        // counts as the end, which is the only way out for datagrams. The set is refilled on each
        // turn because select overwrites it.
        if (select(0, &readable, nullptr, nullptr, &none) != 1) {
            break;
        }
        std::array<char, 4096> bytes{};
        const int count = recv(read_end_, bytes.data(), static_cast<int>(bytes.size()), 0);
        // A count of 0 ends a stream, but for datagrams it is an empty message, which is kept: "a"
        // and then an empty one give two strings.
        if (count <= 0 && type_ == SOCK_STREAM) {
            break;
        }
        if (type_ == SOCK_STREAM) {
            stream.append(bytes.data(), static_cast<std::size_t>(count));
        } else {
            found.emplace_back(bytes.data(), static_cast<std::size_t>(std::max(count, 0)));
        }
    }
    if (type_ == SOCK_STREAM) {
        // A stream gives exactly one string, even if it is empty, so WindowsSource::rest can take
        // the front without a check.
        found.push_back(stream);
    }
    return found;
}
