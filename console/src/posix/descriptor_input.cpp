#include "posix/descriptor_input.hpp"

namespace console {

DescriptorInput::DescriptorInput(int descriptor, Placement placement,
                                 std::span<unsigned char> storage,
                                 const SystemCalls& calls) noexcept {
    int cannot_leave_because = placement.unknown_because;
    switch (placement.kind) {
        case InputKind::pipe: {
            PipeInput& pipe = kinds_.emplace<PipeInput>(descriptor, storage, calls);
            if (pipe.cannot_look_because() == 0) {
                input_ = &pipe;
                return;
            }
            cannot_leave_because = pipe.cannot_look_because();  // read a byte at a time
            break;
        }
        case InputKind::stream_socket:
            input_ = &kinds_.emplace<StreamSocketInput>(descriptor, storage, calls);
            return;
        case InputKind::packet_socket:
            input_ = &kinds_.emplace<PacketSocketInput>(descriptor, storage, calls);
            return;
        case InputKind::file:
            input_ = &kinds_.emplace<FileInput>(descriptor, storage, calls);
            return;
        case InputKind::line_terminal:
            input_ = &kinds_.emplace<LineTerminalInput>(descriptor, storage, calls);
            return;
        case InputKind::byte_by_byte:
            break;
    }
    // Of unknown kind, the input may be a socket that keeps packets.
    input_ = &kinds_.emplace<ByteInput>(descriptor, storage, calls, cannot_leave_because,
                                        placement.unknown_because != 0);
}

}  // namespace console
