/*
 * Makes the one input that fits the placement's kind, each case returning once it is made. The
 * reason why bytes cannot be left matters to ByteInput alone, which serves two kinds.
 */
#include "posix/descriptor_input_room.hpp"

#include <utility>

namespace console {

DescriptorInputRoom::DescriptorInputRoom(int descriptor, Placement placement,
                                         std::span<unsigned char> storage,
                                         const SystemCalls& table) noexcept {
    const int why = placement.cannot_leave_because;
    switch (placement.kind) {
        case InputKind::pipe:
            make<PipeInput>(descriptor, std::move(placement.looking_pipe), storage, table);
            return;
        case InputKind::stream_socket:
            make<StreamSocketInput>(descriptor, storage, table);
            return;
        case InputKind::packet_socket:
            make<PacketSocketInput>(descriptor, storage, table);
            return;
        case InputKind::file:
            make<FileInput>(descriptor, storage, table);
            return;
        case InputKind::terminal:
            make<TerminalInput>(descriptor, storage, table);
            return;
        case InputKind::byte_by_byte:
            // With false, looks go straight to reads and no receive is tried.
            make<ByteInput>(descriptor, storage, table, why, false);
            return;
        case InputKind::unknown:
            // It may be a socket that keeps packets.
            make<ByteInput>(descriptor, storage, table, why, true);
            return;
    }
}

}  // namespace console
