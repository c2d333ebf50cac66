#pragma once

// Windows only: reading a handle directly, with what the C runtime's text
// mode does to input done here.

#include <span>

#include "console/input.hpp"
#include "console/one_input_of.hpp"
#include "windows/delivered_handle_input.hpp"
#include "windows/file_handle_input.hpp"
#include "windows/mailslot_input.hpp"
#include "windows/pipe_handle_input.hpp"
#include "windows/placement.hpp"
#include "windows/socket_handle_input.hpp"
#include "windows/windows_calls.hpp"

namespace console {

// The room of a handle's input: the class of its kind, chosen once from its
// placement and made here, once, reading through storage that the caller
// lends for as long as the input lives (storage_size bytes). It is handed
// to a reader as the Input it holds.
class HandleInputRoom : public OneInputOf<FileHandleInput, PipeHandleInput, StreamSocketHandleInput,
                                          DatagramSocketHandleInput, UnknownSocketHandleInput,
                                          LineConsoleInput, MailslotInput, ByteHandleInput> {
  public:
    HandleInputRoom(Handle handle, HandlePlacement placement, std::span<unsigned char> storage,
                    const WindowsCalls& table = windows_calls()) noexcept;
};

}  // namespace console
