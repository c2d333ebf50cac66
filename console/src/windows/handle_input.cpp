#include "windows/handle_input.hpp"

namespace console {

HandleInput::HandleInput(Handle handle, HandleKind kind, std::span<unsigned char> storage,
                         const WindowsCalls& calls) noexcept {
    switch (kind) {
        case HandleKind::file:
            input_.make<FileHandleInput>(handle, storage, calls);
            return;
        case HandleKind::pipe:
            input_.make<PipeHandleInput>(handle, storage, calls);
            return;
        case HandleKind::byte_by_byte:
            input_.make<ByteHandleInput>(handle, storage, calls);
            return;
        case HandleKind::other:
            break;
    }
    input_.make<DeviceHandleInput>(handle, storage, calls);
}

}  // namespace console
