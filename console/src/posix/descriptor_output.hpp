#pragma once

// POSIX only: writing a file descriptor directly.

#include <string_view>

#include "console/output.hpp"
#include "posix/system_calls.hpp"

namespace console {

// Writes what is handed over in as few writes as the descriptor takes.
// Where the descriptor is non-blocking, it waits for room as a blocking
// write would: EINTR, and EAGAIN where someone else made the descriptor
// non-blocking, are never failures, and no byte is lost or written twice.
// A send timeout ends the write as a failure.
class DescriptorOutput : public Output {
  public:
    explicit DescriptorOutput(int descriptor, const SystemCalls& table = system_calls()) noexcept
        : descriptor_{descriptor}, calls_{table} {}
    ~DescriptorOutput() = default;

  private:
    void hand_over(std::string_view text) noexcept override;
    // Closes the descriptor too: some file systems (NFS, SMB, FUSE) report a
    // failed store only there, and a close left to the exit of the process
    // would lose that report.
    void close_stream() noexcept override;

    int descriptor_;
    Calls calls_;
};

}  // namespace console
