#pragma once

// What every kind of descriptor input shares.

#include <cstddef>
#include <span>

#include "console/input.hpp"
#include "posix/system_calls.hpp"

namespace console {

// An input read from a descriptor through the calls of a table, into a
// window of storage lent for as long as the input lives. Where the
// descriptor is non-blocking, it is waited for as a blocking one would be.
class DescriptorStream : public Input {
  protected:
    DescriptorStream(int descriptor, std::span<unsigned char> window,
                     const SystemCalls& calls) noexcept
        : descriptor_{descriptor}, calls_{calls}, window_storage_{window.first(window_size)} {}
    ~DescriptorStream() = default;

    [[nodiscard]] int descriptor() const noexcept { return descriptor_; }
    [[nodiscard]] const SystemCalls& calls() const noexcept { return calls_; }
    // Where each look puts what it finds.
    [[nodiscard]] std::span<unsigned char> window_storage() const noexcept {
        return window_storage_;
    }

    // Reads up to size bytes into the window storage; nothing at the end of
    // the stream or where the read failed, which is noted.
    [[nodiscard]] std::span<const unsigned char> read_into_window(std::size_t size) noexcept;

    // After a call that failed with errno: true to make it again; false
    // with the failure noted.
    [[nodiscard]] bool may_retry(short events) noexcept;

    // Notes the failure of a call that returns an errno, if it failed;
    // true where it did not.
    [[nodiscard]] bool went_through(int error_number) noexcept {
        if (error_number != 0) {
            note_failure(error_number);
        }
        return error_number == 0;
    }

  private:
    int descriptor_;
    const SystemCalls& calls_;
    std::span<unsigned char> window_storage_;
};

}  // namespace console
