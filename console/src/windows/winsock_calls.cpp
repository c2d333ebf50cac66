#include "windows/winsock_calls.hpp"

#include <winsock2.h>
// After Winsock's own header, which must come first.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace console {
namespace {

struct Winsock {
    decltype(&::getsockopt) getsockopt = nullptr;
    decltype(&::recv) recv = nullptr;
    decltype(&::getsockname) getsockname = nullptr;
    decltype(&::WSAGetLastError) last_error = nullptr;
};

// A procedure of the library, as its own type.
template <typename Procedure>
[[nodiscard]] Procedure procedure(HMODULE library, const char* name) noexcept {
    // GetProcAddress hands out every procedure as one type.
    return reinterpret_cast<Procedure>(                           // NOLINT(*-reinterpret-cast)
        reinterpret_cast<void*>(GetProcAddress(library, name)));  // NOLINT(*-reinterpret-cast)
}

// Loaded once, at the first call that needs it; the program has one thread.
// Where it cannot be, nothing is returned, with errno ENOTSOCK: every call
// fails as on a handle that is no socket.
[[nodiscard]] const Winsock* winsock() noexcept {
    static Winsock loaded;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const HMODULE library = LoadLibraryA("ws2_32.dll");
        const auto startup = library != nullptr
                                 ? procedure<decltype(&::WSAStartup)>(library, "WSAStartup")
                                 : nullptr;
        WSADATA data{};
        if (startup != nullptr && startup(MAKEWORD(2, 2), &data) == 0) {
            loaded.getsockopt = procedure<decltype(&::getsockopt)>(library, "getsockopt");
            loaded.recv = procedure<decltype(&::recv)>(library, "recv");
            loaded.getsockname = procedure<decltype(&::getsockname)>(library, "getsockname");
            loaded.last_error = procedure<decltype(&::WSAGetLastError)>(library, "WSAGetLastError");
        }
    }
    if (loaded.getsockopt == nullptr || loaded.recv == nullptr || loaded.getsockname == nullptr ||
        loaded.last_error == nullptr) {
        errno = ENOTSOCK;
        return nullptr;
    }
    return &loaded;
}

[[nodiscard]] long received(Handle handle, void* buffer, std::size_t size, int flags) noexcept {
    const Winsock* const calls = winsock();
    if (calls == nullptr) {
        return -1;
    }
    const int asked =
        static_cast<int>(std::min<std::size_t>(size, std::numeric_limits<int>::max()));
    const int count = calls->recv(reinterpret_cast<SOCKET>(handle),  // NOLINT(*-reinterpret-cast)
                                  static_cast<char*>(buffer), asked, flags);
    if (count == SOCKET_ERROR) {
        errno = error_number_of_winsock(calls->last_error());
        return -1;
    }
    return count;
}

}  // namespace

int winsock_socket_type(Handle handle, int* type) noexcept {
    const Winsock* const calls = winsock();
    if (calls == nullptr) {
        return -1;
    }
    int found = 0;
    int size = sizeof found;
    if (calls->getsockopt(reinterpret_cast<SOCKET>(handle),  // NOLINT(*-reinterpret-cast)
                          SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&found),  // NOLINT
                          &size) == SOCKET_ERROR) {
        errno = error_number_of_winsock(calls->last_error());
        return -1;
    }
    *type = found;
    return 0;
}

int winsock_socket_name(Handle handle) noexcept {
    const Winsock* const calls = winsock();
    if (calls == nullptr) {
        return -1;
    }
    sockaddr_storage name{};
    int size = sizeof name;
    if (calls->getsockname(reinterpret_cast<SOCKET>(handle),  // NOLINT(*-reinterpret-cast)
                           reinterpret_cast<sockaddr*>(&name), &size) == SOCKET_ERROR) {  // NOLINT
        errno = error_number_of_winsock(calls->last_error());
        return -1;
    }
    return 0;
}

long winsock_peek(Handle handle, void* buffer, std::size_t size) noexcept {
    return received(handle, buffer, size, MSG_PEEK);
}

long winsock_take(Handle handle, void* buffer, std::size_t size) noexcept {
    return received(handle, buffer, size, 0);
}

// WSAEWOULDBLOCK, a non-blocking socket that holds nothing yet; WSAEINTR,
// a blocking call cut short, to be made again.
int error_number_of_winsock(int winsock_error) noexcept {
    switch (winsock_error) {
        case WSAEWOULDBLOCK:
            return EAGAIN;
        case WSAEMSGSIZE:
            return EMSGSIZE;
        case WSAECONNRESET:
            return ECONNRESET;
        case WSAECONNABORTED:
            return ECONNABORTED;
        case WSAENOTSOCK:
            return ENOTSOCK;
        case WSAETIMEDOUT:
            return ETIMEDOUT;
        case WSAEINTR:
            return EINTR;
        default:
            return EIO;
    }
}

}  // namespace console
