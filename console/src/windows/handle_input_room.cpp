/*
 * Turns a placement into the one input object that the room holds; each case returns right after
 * its make, so that no second input is made.
 */
#include "windows/handle_input_room.hpp"

namespace console {

HandleInputRoom::HandleInputRoom(Handle handle, HandlePlacement placement,
                                 std::span<unsigned char> storage,
                                 const WindowsCalls& table) noexcept {
    switch (placement.kind) {
        case HandleKind::file:
            make<FileHandleInput>(handle, storage, table);
            return;
        case HandleKind::pipe:
            make<PipeHandleInput>(handle, storage, table);
            return;
        case HandleKind::line_console:
            // No errno is handed on here, so cannot_leave_because_ keeps its default of 0 and the
            // unused rest of a line is dropped without a failure noted.
            make<LineConsoleInput>(handle, storage, table);
            return;
        case HandleKind::mailslot:
            make<MailslotInput>(handle, storage, table);
            return;
        case HandleKind::stream_socket:
            make<StreamSocketHandleInput>(handle, storage, table);
            return;
        case HandleKind::datagram_socket:
            make<DatagramSocketHandleInput>(handle, storage, table);
            return;
        case HandleKind::socket_of_unknown_type:
            make<UnknownSocketHandleInput>(handle, storage, table, placement.cannot_leave_because);
            return;
        // Breaks out to the make below the switch, which also serves a value outside the
        // enumerators, so the room is filled whatever the kind.
        case HandleKind::byte_by_byte:
            break;
    }
    // The errno goes along so that a byte read but not used is told as a loss; with 0 nothing is
    // noted.
    make<ByteHandleInput>(handle, storage, table, placement.cannot_leave_because);
}

}  // namespace console
