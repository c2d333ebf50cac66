#pragma once

// The calls of Winsock that the input makes, Winsock loaded at the first of
// them: a program whose standard input is no socket never loads it.

#include <cstddef>

#include "windows/handle.hpp"

namespace console {

[[nodiscard]] int winsock_socket_type(Handle handle, int* type) noexcept;
[[nodiscard]] int winsock_socket_name(Handle handle) noexcept;
[[nodiscard]] long winsock_peek(Handle handle, void* buffer, std::size_t size) noexcept;
[[nodiscard]] long winsock_take(Handle handle, void* buffer, std::size_t size) noexcept;

// The errno for one of Winsock's own errors, as POSIX names it: each
// means what the call that returned it says, EIO where none is named.
[[nodiscard]] int error_number_of_winsock(int winsock_error) noexcept;

}  // namespace console
