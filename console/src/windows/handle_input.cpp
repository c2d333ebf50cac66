#include "windows/handle_input.hpp"

namespace console {

HandleInput::HandleInput(Handle handle, HandlePlacement placement, std::span<unsigned char> storage,
                         const WindowsCalls& calls) noexcept {
    switch (placement.kind) {
        case HandleKind::file:
            input_.make<FileHandleInput>(handle, storage, calls);
            return;
        case HandleKind::pipe:
            input_.make<PipeHandleInput>(handle, storage, calls);
            return;
        case HandleKind::line_console:
            input_.make<LineConsoleInput>(handle, storage, calls);
            return;
        case HandleKind::mailslot:
            input_.make<MailslotInput>(handle, storage, calls);
            return;
        case HandleKind::stream_socket:
            input_.make<StreamSocketHandleInput>(handle, storage, calls);
            return;
        case HandleKind::datagram_socket:
            input_.make<DatagramSocketHandleInput>(handle, storage, calls);
            return;
        case HandleKind::socket_of_unknown_type:
            input_.make<UnknownSocketHandleInput>(handle, storage, calls,
                                                  placement.unknown_because);
            return;
        case HandleKind::byte_by_byte:
            break;
    }
    input_.make<ByteHandleInput>(handle, storage, calls, placement.unknown_because);
}

}  // namespace console
