#pragma once

// A disk file that seeks.

#include <cstddef>
#include <span>

#include "windows/handle_input.hpp"

namespace console {

// Read ahead a look at a time; the file pointer is set back over what
// the reader did not use, and over a Ctrl-Z and all after it.
class FileHandleInput final : public HandleInput {
  public:
    FileHandleInput(Handle handle, std::span<unsigned char> storage,
                    const WindowsCalls& table) noexcept
        : HandleInput{handle, storage, table} {}

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override;
    void leave(std::size_t used, std::size_t unused) noexcept override;

    void give_back(std::size_t count) noexcept;
};

}  // namespace console
