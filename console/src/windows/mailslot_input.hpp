#pragma once

// The reading end of a mailslot.

#include <cstddef>
#include <span>

#include "windows/handle_input.hpp"

namespace console {

// Each message is read whole, and is the reader's: the one that holds the
// last number used, and the next one too where that number ends its
// message, as with Linux's packets. A message larger than a look is
// never read: it stays whole, and is told. Past a Ctrl-Z the input has
// ended.
class MailslotInput final : public HandleInput {
  public:
    MailslotInput(Handle handle, std::span<unsigned char> storage,
                  const WindowsCalls& table) noexcept
        : HandleInput{handle, storage, table} {}

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override;
    void leave(std::size_t /*used*/, std::size_t /*unused*/) noexcept override { forget_looks(); }
};

}  // namespace console
