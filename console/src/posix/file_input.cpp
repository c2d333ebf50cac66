#include "posix/file_input.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace console {
namespace {

[[nodiscard]] bool is_direct(const SystemCalls& calls, int descriptor) noexcept {
    const int flags = calls.status_flags(descriptor);
    return flags >= 0 && (flags & O_DIRECT) != 0;
}

}  // namespace

std::span<const unsigned char> FileInput::look() noexcept {
    for (;;) {
        const ssize_t count = calls().read(descriptor(), window_storage().data(), window_size);
        if (count >= 0) {
            return window_storage().first(static_cast<std::size_t>(count));
        }
        if (errno == EINVAL && is_direct(calls(), descriptor())) {
            return read_direct();
        }
        if (!may_retry(POLLIN)) {
            return {};
        }
    }
}

void FileInput::leave(std::size_t /*used*/, std::size_t unused) noexcept {
    if (unused != 0 && calls().lseek(descriptor(), -static_cast<off_t>(unused), SEEK_CUR) < 0) {
        note_failure(errno);
    }
}

// The offset may stand anywhere, where the last reader left it: the read
// begins at the block that holds the offset, and the window at the offset.
// Storage aligned by the program itself would cost every start a page of
// its own, so the window is placed in the storage lent instead.
std::span<const unsigned char> FileInput::read_direct() noexcept {
    // std::align's header is more of the C++ library than musl builds take.
    const auto address =
        reinterpret_cast<std::uintptr_t>(storage_.data());  // NOLINT(*-reinterpret-cast)
    const std::size_t padding = (direct_alignment - address % direct_alignment) % direct_alignment;
    const std::span<unsigned char> blocks = storage_.subspan(padding, window_size);
    const off_t offset = calls().lseek(descriptor(), 0, SEEK_CUR);
    const off_t start = offset - offset % static_cast<off_t>(direct_alignment);
    if (offset < 0 || calls().lseek(descriptor(), start, SEEK_SET) < 0) {
        note_failure(errno);
        return {};
    }
    const auto skipped = static_cast<std::size_t>(offset - start);
    for (;;) {
        const ssize_t count = calls().read(descriptor(), blocks.data(), blocks.size());
        if (count >= 0) {
            const auto size = static_cast<std::size_t>(count);
            if (size > skipped) {
                return blocks.subspan(skipped, size - skipped);
            }
            // Nothing at or after the offset: it goes back where it stood.
            if (calls().lseek(descriptor(), offset, SEEK_SET) < 0) {
                note_failure(errno);
            }
            return {};
        }
        if (!may_retry(POLLIN)) {
            // The failure is told; the offset stays where it stood, for
            // whoever reads next.
            static_cast<void>(calls().lseek(descriptor(), offset, SEEK_SET));
            return {};
        }
    }
}

}  // namespace console
