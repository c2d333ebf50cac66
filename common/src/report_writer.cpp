#include "console/report_writer.hpp"

#include <cerrno>

namespace console {

void ReportWriter::write_line(Value value) noexcept {
    note_result(std::fprintf(stream_, "%d\n", value));
}

void ReportWriter::write_lines(Value first, Value second, Value third) noexcept {
    note_result(std::fprintf(stream_, "%d\n%d\n%d\n", first, second, third));
}

void ReportWriter::close() noexcept {
    note_result(std::fclose(stream_));
    stream_ = nullptr;
}

void ReportWriter::note_result(int result) noexcept {
    if (result < 0 && error_number_ == 0) {
        // errno is read here, at the call that failed; anything later may change it.
        error_number_ = errno != 0 ? errno : EIO;
    }
}

}  // namespace console
