#pragma once

// A file that seeks, opened with O_DIRECT or not.

#include <cstddef>
#include <span>

#include "posix/descriptor_input.hpp"

namespace console {

// Read ahead a look at a time; leave moves the offset back to right after
// what the reader used. A file opened with O_DIRECT reads only whole blocks
// into aligned storage: its landing is placed in the storage where the
// alignment falls, which is why a file is lent two looks' worth of it.
class FileInput final : public DescriptorInput {
  public:
    // What a file opened with O_DIRECT asks of the storage it reads into,
    // and of where its reads begin.
    static constexpr std::size_t direct_alignment = 4096;

    FileInput(int descriptor, std::span<unsigned char> storage, const SystemCalls& table) noexcept
        : DescriptorInput{descriptor, storage, table}, storage_{storage.first(storage_size)} {}

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override;
    void leave(std::size_t used, std::size_t unused) noexcept override;

    [[nodiscard]] std::span<const unsigned char> read_direct() noexcept;

    std::span<unsigned char> storage_;
};

}  // namespace console
