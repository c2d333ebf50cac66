#include "posix/descriptor_input.hpp"

namespace console {

DescriptorInput::DescriptorInput(int descriptor, Placement placement,
                                 std::span<unsigned char> storage,
                                 const SystemCalls& calls) noexcept {
    int cannot_leave_because = placement.unknown_because;
    switch (placement.kind) {
        case InputKind::pipe: {
            PipeInput& pipe = make<PipeInput>(descriptor, storage, calls);
            if (pipe.cannot_look_because() == 0) {
                return;
            }
            cannot_leave_because = pipe.cannot_look_because();  // read a byte at a time
            break;
        }
        case InputKind::stream_socket:
            make<StreamSocketInput>(descriptor, storage, calls);
            return;
        case InputKind::packet_socket:
            make<PacketSocketInput>(descriptor, storage, calls);
            return;
        case InputKind::file:
            make<FileInput>(descriptor, storage, calls);
            return;
        case InputKind::terminal:
            make<TerminalInput>(descriptor, storage, calls);
            return;
        case InputKind::byte_by_byte:
            break;
    }
    // Of unknown kind, the input may be a socket that keeps packets.
    make<ByteInput>(descriptor, storage, calls, cannot_leave_because,
                    placement.unknown_because != 0);
}

}  // namespace console
