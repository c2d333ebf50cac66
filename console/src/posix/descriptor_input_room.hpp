#pragma once

// POSIX only: reading a file descriptor so that whatever the reader has not
// used stays in the stream for the next reader, as far as its kind allows.

#include <span>

#include "console/input.hpp"
#include "console/one_input_of.hpp"
#include "posix/byte_input.hpp"
#include "posix/file_input.hpp"
#include "posix/packet_socket_input.hpp"
#include "posix/pipe_input.hpp"
#include "posix/placement.hpp"
#include "posix/stream_socket_input.hpp"
#include "posix/system_calls.hpp"
#include "posix/terminal_input.hpp"

namespace console {

// The room of a descriptor's input: the class of its kind, chosen once from
// its placement and made here, once, reading through storage that the
// caller lends for as long as the input lives (storage_size bytes). It is
// handed to a reader as the Input it holds.
//
// Where the rest cannot be left, the input says so rather than lose it in
// silence: its error is then why. That is where a pipe cannot be looked at,
// where the input is of unknown kind, where another reader took bytes that
// this one had already counted, or left it bytes that its reads did not
// use, and where a packet is too large to look through.
class DescriptorInputRoom : public OneInputOf<PipeInput, StreamSocketInput, PacketSocketInput,
                                              FileInput, TerminalInput, ByteInput> {
  public:
    DescriptorInputRoom(int descriptor, Placement placement, std::span<unsigned char> storage,
                        const SystemCalls& table = system_calls()) noexcept;
};

}  // namespace console
