#pragma once

#include <string_view>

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
    [[nodiscard]] int error_number() const noexcept { return error_number_; }

  protected:
    Output() = default;
    ~Output() = default;

    // Keeps the errno of the first failure; 0 stands for an unknown one.
    void note_failure(int error_number) noexcept;

  private:
    int error_number_ = 0;
};

}  // namespace console
