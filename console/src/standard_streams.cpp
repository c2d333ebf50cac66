/*
 * Supplies standard input's one static read buffer, sized by the input type of the platform, and
 * on Windows also looks up the standard handles.
 */
#include <array>
#include <span>

#include "console/standard_streams.hpp"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace console {
namespace {

#if defined(_WIN32)
std::array<unsigned char, HandleInput::storage_size> standard_input_storage;
#else
std::array<unsigned char, DescriptorInput::storage_size> standard_input_storage;
#endif

}  // namespace

#if defined(_WIN32)
Handle standard_handle(StandardHandle which) noexcept {
    // Any value other than input selects the output handle.
    return GetStdHandle(which == StandardHandle::input ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
}
#endif

std::span<unsigned char> StandardInput::storage() noexcept {
    return standard_input_storage;
}

}  // namespace console
