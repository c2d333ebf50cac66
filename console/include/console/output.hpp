#pragma once

#include <string_view>

#include "console/first_failure.hpp"

namespace console {

// Where the Report goes: text handed over in order, then one close that
// hands over whatever is still held back. The first failure, of a write or
// of the close, is kept; later writes are still made.
class Output {
  public:
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    Output(Output&&) = delete;
    Output& operator=(Output&&) = delete;

    virtual void write(std::string_view text) noexcept = 0;

    // No write may follow.
    virtual void close() noexcept = 0;

    // The errno of the first write or close that failed, 0 if none did.
    [[nodiscard]] int error_number() const noexcept { return failure_.error_number(); }

  protected:
    Output() = default;
    ~Output() = default;

    void note_failure(int error_number) noexcept { failure_.note(error_number); }

  private:
    FirstFailure failure_;
};

}  // namespace console
