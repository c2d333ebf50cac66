#pragma once

// What every kind of descriptor input shares.

#include <cstddef>
#include <span>

#include "console/input.hpp"
#include "posix/system_calls.hpp"

namespace console {

// An input read from a descriptor through the calls of a table, each look
// landing in storage lent for as long as the input lives. Where the
// descriptor is non-blocking, it is waited for as a blocking one would be.
class DescriptorInput : public Input {
  protected:
    DescriptorInput(int descriptor, std::span<unsigned char> storage,
                    const SystemCalls& table) noexcept
        : descriptor_{descriptor}, calls_{table}, landing_{storage.first(look_capacity)} {}
    ~DescriptorInput() = default;

    [[nodiscard]] int descriptor() const noexcept { return descriptor_; }
    [[nodiscard]] const Calls& calls() const noexcept { return calls_; }
    // Where each look puts what it finds.
    [[nodiscard]] std::span<unsigned char> landing() const noexcept { return landing_; }

    // Reads up to size bytes into the landing; nothing at the end of the
    // stream or where the read failed, which is noted.
    [[nodiscard]] std::span<const unsigned char> read_into_landing(std::size_t size) noexcept;

    // After a call that failed with the error: true to make it again; false
    // with the failure noted.
    [[nodiscard]] bool may_retry(int error, short events) noexcept;

    // Notes the failure of a call that returns an errno, if it failed;
    // true where it did not.
    [[nodiscard]] bool went_through(int error) noexcept {
        if (error != 0) {
            note_failure(error);
        }
        return error == 0;
    }

  private:
    int descriptor_;
    Calls calls_;
    std::span<unsigned char> landing_;
};

}  // namespace console
