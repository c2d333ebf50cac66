#pragma once

// POSIX only: writing a file descriptor directly.

#include <array>
#include <cstddef>
#include <string_view>

#include "console/output.hpp"
#include "console/system_calls.hpp"

namespace console {

// Holds the text back and writes it at the close, in as few writes as the
// descriptor takes. Where the descriptor is non-blocking, it waits for room
// as a blocking write would: EINTR, and EAGAIN where someone else made the
// descriptor non-blocking, are never failures, and no byte is lost or
// written twice. A send timeout ends the write as a failure.
class DescriptorOutput : public Output {
  public:
    explicit DescriptorOutput(int descriptor, const SystemCalls& calls = system_calls()) noexcept
        : descriptor_{descriptor}, calls_{calls} {}
    ~DescriptorOutput() = default;

    void write(std::string_view text) noexcept override;
    // Closes the descriptor too: some file systems (NFS, SMB, FUSE) report a
    // failed store only there, and a close left to the exit of the process
    // would lose that report.
    void close() noexcept override;

    // Room for a whole Report: three lines of at most 12 bytes.
    static constexpr std::size_t held_size = 64;

  private:
    void flush() noexcept;
    void write_through(std::string_view text) noexcept;

    int descriptor_;
    const SystemCalls& calls_;
    std::array<char, held_size> held_{};
    std::size_t held_count_ = 0;
};

}  // namespace console
