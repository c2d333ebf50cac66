#include <array>
#include <span>

#include "console/standard_streams.hpp"

namespace console {
namespace {

std::array<unsigned char, DescriptorInput::window_size> standard_input_window;

}  // namespace

std::span<unsigned char> StandardInput::window() noexcept {
    return standard_input_window;
}

}  // namespace console
