/*
 * Gives standard input its read buffer, one static array that each call of storage() shares.
 */
#include <array>
#include <span>

#include "console/standard_streams.hpp"

namespace console {
namespace {

std::array<unsigned char, DescriptorInput::storage_size> standard_input_storage;

}  // namespace

std::span<unsigned char> StandardInput::storage() noexcept {
    return standard_input_storage;
}

}  // namespace console
