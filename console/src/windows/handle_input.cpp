#include "windows/handle_input.hpp"

namespace console {

HandleInput::HandleInput(Handle handle, HandlePlacement placement, std::span<unsigned char> storage,
                         const WindowsCalls& calls) noexcept {
    switch (placement.kind) {
        case HandleKind::file:
            make<FileHandleInput>(handle, storage, calls);
            return;
        case HandleKind::pipe:
            make<PipeHandleInput>(handle, storage, calls);
            return;
        case HandleKind::line_console:
            make<LineConsoleInput>(handle, storage, calls);
            return;
        case HandleKind::mailslot:
            make<MailslotInput>(handle, storage, calls);
            return;
        case HandleKind::stream_socket:
            make<StreamSocketHandleInput>(handle, storage, calls);
            return;
        case HandleKind::datagram_socket:
            make<DatagramSocketHandleInput>(handle, storage, calls);
            return;
        case HandleKind::socket_of_unknown_type:
            make<UnknownSocketHandleInput>(handle, storage, calls, placement.unknown_because);
            return;
        case HandleKind::byte_by_byte:
            break;
    }
    make<ByteHandleInput>(handle, storage, calls, placement.unknown_because);
}

}  // namespace console
