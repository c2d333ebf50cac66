#pragma once

// What the tests of each kind of Windows handle share: an input with
// storage of its own, and the reads that a text must give on Windows.

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "same_reads.hpp"
#include "whole_reads.hpp"
#include "windows/handle_input_room.hpp"

// Storage for a handle input, made before the input that uses it.
struct HandleStorage {
    std::vector<unsigned char> storage = std::vector<unsigned char>(console::Input::storage_size);
};

// A handle input with storage of its own.
class TestHandleInput : private HandleStorage, public console::HandleInputRoom {
  public:
    TestHandleInput(HANDLE handle, console::HandlePlacement placement,
                    const console::WindowsCalls& calls = console::windows_calls())
        : HandleInputRoom{handle, placement, storage, calls} {}
    TestHandleInput(HANDLE handle, console::HandleKind kind,
                    const console::WindowsCalls& calls = console::windows_calls())
        : TestHandleInput{handle, console::HandlePlacement{kind}, calls} {}
};

// What the reads of a text must be on Windows: those of the text up to its
// first Ctrl-Z, which ends it; the rest is what those reads leave of it,
// with the Ctrl-Z and all after it.
[[nodiscard]] inline Reads model_of(std::string_view text) {
    const std::size_t ctrl_z = std::min(text.find(console::ctrl_z), text.size());
    Reads model = model_reads(text.substr(0, ctrl_z));
    model.rest += text.substr(ctrl_z);
    return model;
}
