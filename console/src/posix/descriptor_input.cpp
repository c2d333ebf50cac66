#include "posix/descriptor_input.hpp"

namespace console {

DescriptorInput::DescriptorInput(int descriptor, Placement placement,
                                 std::span<unsigned char> storage,
                                 const SystemCalls& calls) noexcept {
    int cannot_leave_because = placement.unknown_because;
    switch (placement.kind) {
        case InputKind::pipe: {
            PipeInput& pipe = input_.make<PipeInput>(descriptor, storage, calls);
            if (pipe.cannot_look_because() == 0) {
                return;
            }
            cannot_leave_because = pipe.cannot_look_because();  // read a byte at a time
            break;
        }
        case InputKind::stream_socket:
            input_.make<StreamSocketInput>(descriptor, storage, calls);
            return;
        case InputKind::packet_socket:
            input_.make<PacketSocketInput>(descriptor, storage, calls);
            return;
        case InputKind::file:
            input_.make<FileInput>(descriptor, storage, calls);
            return;
        case InputKind::line_terminal:
            input_.make<LineTerminalInput>(descriptor, storage, calls);
            return;
        case InputKind::byte_by_byte:
            break;
    }
    // Of unknown kind, the input may be a socket that keeps packets.
    input_.make<ByteInput>(descriptor, storage, calls, cannot_leave_because,
                           placement.unknown_because != 0);
}

}  // namespace console
