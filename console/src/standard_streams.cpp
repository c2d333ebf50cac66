/*
 * Lends standard input one static buffer, so each call of storage() gives the same bytes, and on
 * Windows also looks up the process's standard input or output handle.
 */
#include <array>
#include <span>

#include "console/standard_streams.hpp"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace console {
namespace {

std::array<unsigned char, Input::storage_size> standard_input_storage;

}  // namespace

#if defined(_WIN32)
Handle standard_handle(StandardHandle which) noexcept {
    return GetStdHandle(which == StandardHandle::input ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
}
#endif

std::span<unsigned char> StandardInput::storage() noexcept {
    return standard_input_storage;
}

}  // namespace console
