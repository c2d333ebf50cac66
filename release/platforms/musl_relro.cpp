// musl's static start relocates the program but leaves the segment that the
// relocations wrote (PT_GNU_RELRO: the GOT, vtables, tables of pointers)
// writable, where the GNU C library's start makes it read-only. Every
// program built against musl links this, which does the same before main
// runs: it finds the segment through the auxiliary vector, as the C
// library's own start would, and protects it.

#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

// The program's dynamic section, where the linker placed it: with the
// segment's own address, it gives where the program was loaded, since a
// static PIE has no header for its program headers.
extern "C" [[gnu::visibility("hidden")]] const ElfW(Dyn) _DYNAMIC[];  // NOLINT

namespace {

using ProgramHeader = ElfW(Phdr);

struct Segment {
    std::uintptr_t start = 0;
    std::uintptr_t size = 0;
};

// Where the relocated read-only data stands in memory; none where the
// program has no such segment.
[[nodiscard]] Segment relocated_read_only_data() noexcept {
    const std::uintptr_t headers_address = getauxval(AT_PHDR);
    const auto* const headers =
        reinterpret_cast<const ProgramHeader*>(headers_address);  // NOLINT(*-reinterpret-cast)
    const std::size_t count = getauxval(AT_PHNUM);
    std::uintptr_t load_address = 0;
    Segment found;
    for (std::size_t index = 0; index < count; ++index) {
        const ProgramHeader& header = headers[index];  // NOLINT(*-pointer-arithmetic)
        if (header.p_type == PT_PHDR) {
            load_address = headers_address - header.p_vaddr;
        } else if (header.p_type == PT_DYNAMIC) {
            load_address = reinterpret_cast<std::uintptr_t>(_DYNAMIC) - header.p_vaddr;  // NOLINT
        } else if (header.p_type == PT_GNU_RELRO) {
            found = {header.p_vaddr, header.p_memsz};
        }
    }
    found.start += load_address;
    return found;
}

// Whole pages only, as the GNU C library protects them: the linker ends
// the segment at a page's end, and a page that it shares with data that
// stays writable stays so.
[[gnu::constructor(101)]] void protect_relocated_read_only_data() noexcept {
    const Segment segment = relocated_read_only_data();
    const std::uintptr_t page = getauxval(AT_PAGESZ);
    if (segment.size == 0 || page == 0) {
        return;
    }
    const std::uintptr_t start = segment.start & ~(page - 1);
    const std::uintptr_t end = (segment.start + segment.size) & ~(page - 1);
    if (end > start) {
        // Where a sandbox refuses it, the program runs as musl's start left it.
        static_cast<void>(
            mprotect(reinterpret_cast<void*>(start), end - start, PROT_READ));  // NOLINT
    }
}

}  // namespace
