#include "posix/file_input.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace console {
namespace {

[[nodiscard]] bool is_direct(const Calls& calls, int descriptor) noexcept {
    const Outcome<int> flags = calls.status_flags(descriptor);
    return !flags.failed() && (flags.value & O_DIRECT) != 0;
}

}  // namespace

std::span<const unsigned char> FileInput::look() noexcept {
    for (;;) {
        const Outcome<ssize_t> count = calls().read(descriptor(), landing().data(), look_capacity);
        if (!count.failed()) {
            return landing().first(static_cast<std::size_t>(count.value));
        }
        if (count.error == EINVAL && is_direct(calls(), descriptor())) {
            return read_direct();
        }
        if (!may_retry(count.error, POLLIN)) {
            return {};
        }
    }
}

void FileInput::leave(std::size_t /*used*/, std::size_t unused) noexcept {
    if (unused == 0) {
        return;
    }
    if (const Outcome<off_t> back =
            calls().lseek(descriptor(), -static_cast<off_t>(unused), SEEK_CUR);
        back.failed()) {
        note_failure(back.error);
    }
}

// The offset may stand anywhere, where the last reader left it: the read
// begins at the block that holds the offset, and the bytes shown at the
// offset.
// Storage aligned by the program itself would cost every start a page of
// its own, so the landing is placed in the storage lent instead.
std::span<const unsigned char> FileInput::read_direct() noexcept {
    // std::align's header is more of the C++ library than musl builds take.
    const auto address =
        reinterpret_cast<std::uintptr_t>(storage_.data());  // NOLINT(*-reinterpret-cast)
    const std::size_t padding = (direct_alignment - address % direct_alignment) % direct_alignment;
    const std::span<unsigned char> blocks = storage_.subspan(padding, look_capacity);
    const Outcome<off_t> found = calls().lseek(descriptor(), 0, SEEK_CUR);
    if (found.failed()) {
        note_failure(found.error);
        return {};
    }
    const off_t offset = found.value;
    const off_t start = offset - offset % static_cast<off_t>(direct_alignment);
    if (const Outcome<off_t> moved = calls().lseek(descriptor(), start, SEEK_SET); moved.failed()) {
        note_failure(moved.error);
        return {};
    }
    const auto skipped = static_cast<std::size_t>(offset - start);
    for (;;) {
        const Outcome<ssize_t> count = calls().read(descriptor(), blocks.data(), blocks.size());
        if (!count.failed()) {
            const auto size = static_cast<std::size_t>(count.value);
            if (size > skipped) {
                return blocks.subspan(skipped, size - skipped);
            }
            // Nothing at or after the offset: it goes back where it stood.
            if (const Outcome<off_t> back = calls().lseek(descriptor(), offset, SEEK_SET);
                back.failed()) {
                note_failure(back.error);
            }
            return {};
        }
        if (!may_retry(count.error, POLLIN)) {
            // The failure is told; the offset stays where it stood, for
            // whoever reads next.
            static_cast<void>(calls().lseek(descriptor(), offset, SEEK_SET));
            return {};
        }
    }
}

}  // namespace console
