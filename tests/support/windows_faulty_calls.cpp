/*
 * Builds two tables of Windows calls by copying the system's own and replacing a few entries with
 * functions that first consult global state. In one table, reads, looks and seeks all pass through
 * a single counter that either fails them or cuts them to one byte. In the other, a countdown
 * decides how long a pipe seems empty or full. The tables are built once, but the state is
 * consulted at each call, so it must be set before an input makes its calls.
 */
#include "windows_faulty_calls.hpp"

#include "windows_handles.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>

HandleScript script;

const console::WindowsCalls& real_calls() noexcept {
    return console::windows_calls();
}

namespace {

// Whether this call fails; if not, the size that it is made for.
[[nodiscard]] bool fails(std::size_t& size) noexcept {
    ++script.calls;
    if (!script.faulty) {
        return false;
    }
    // This test comes before the flag is set, so the first failing call does not count itself.
    // With short_calls 2, calls 1 and 2 go through, call 3 fails, and a call 4 fails too and makes
    // calls_after_failure 1.
    if (script.failed) {
        ++script.calls_after_failure;
    }
    if (script.calls > script.short_calls) {
        script.failed = true;
        errno = EIO;
        return true;
    }
    size = std::min<std::size_t>(size, 1);
    return false;
}

long faulty_read(console::Handle handle, void* buffer, std::size_t size) {
    if (fails(size)) {
        return -1;
    }
    const long count = real_calls().read(handle, buffer, size);
    if (count > 0 && script.kind == console::HandleKind::file) {
        // The real seek by zero asks for the position without passing through the script, so it is
        // not counted as a call.
        script.shown = static_cast<std::size_t>(real_calls().seek(handle, 0));
    } else if (count > 0) {
        script.taken += static_cast<std::size_t>(count);
    }
    return count;
}

long faulty_peek(console::Handle handle, void* buffer, std::size_t size) {
    if (fails(size)) {
        return -1;
    }
    // A look fills the window; a take first looks at only what it takes.
    if (script.steal_before_check && size < console::Input::look_capacity) {
        // Cleared first, so that the theft happens once; it uses the real read, which leaves calls
        // and taken alone.
        script.steal_before_check = false;
        if (script.steal_to_the_end) {
            static_cast<void>(read_to_end(handle));
        } else {
            char stolen = 0;
            static_cast<void>(real_calls().read(handle, &stolen, 1));
        }
    }
    const long count = real_calls().peek(handle, buffer, size);
    if (count > 0) {
        // A look removes nothing, so its bytes start after those taken: with 3 taken, a look at 1
        // shows 4.
        script.shown = std::max(script.shown, script.taken + static_cast<std::size_t>(count));
    }
    return count;
}

// A file pointer set back: the last call that the input makes of a file.
std::int64_t faulty_seek(console::Handle handle, std::int64_t distance) {
    std::size_t unused = 0;
    return fails(unused) ? -1 : real_calls().seek(handle, distance);
}

}  // namespace

const console::WindowsCalls& faulty_calls() noexcept {
    static const console::WindowsCalls calls = [] {
        console::WindowsCalls changed = real_calls();
        changed.read = faulty_read;
        changed.peek = faulty_peek;
        changed.seek = faulty_seek;
        return changed;
    }();
    return calls;
}

NonBlocking non_blocking;

namespace {

long empty_for_a_while_read(console::Handle handle, void* buffer, std::size_t size) {
    // Only a read or a write lowers the count; a look leaves it. With empty_for 2, two reads fail
    // with EAGAIN and the third reaches the pipe.
    if (non_blocking.empty_for > 0) {
        --non_blocking.empty_for;
        errno = EAGAIN;
        return -1;
    }
    return real_calls().read(handle, buffer, size);
}

long empty_for_a_while_peek(console::Handle handle, void* buffer, std::size_t size) {
    return non_blocking.empty_for > 0 ? 0 : real_calls().peek(handle, buffer, size);
}

long full_for_a_while_write(console::Handle handle, const void* buffer, std::size_t size) {
    if (non_blocking.empty_for > 0) {
        --non_blocking.empty_for;
        errno = EAGAIN;
        return -1;
    }
    return real_calls().write(handle, buffer, size);
}

void counted_pause() {
    ++non_blocking.pauses;
}

}  // namespace

const console::WindowsCalls& non_blocking_calls() noexcept {
    static const console::WindowsCalls calls = [] {
        console::WindowsCalls changed = real_calls();
        changed.read = empty_for_a_while_read;
        changed.write = full_for_a_while_write;
        changed.peek = empty_for_a_while_peek;
        changed.pause = counted_pause;
        return changed;
    }();
    return calls;
}
