// The reader's own checks for a C library that the GoogleTest programs
// cannot be built against (musl): the reader's table, read by read, through
// a C stream of that library and through a file's descriptor; a failed read
// at every byte; and the table's inputs against that library's fscanf("%d"),
// with the differences that scanf_reference lists. It allocates nothing and
// uses no part of the standard library that needs its runtime.
//
//   plain_reader_check
//
// Writes each check that fails and a count of both; exits 1 on a failure.

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/descriptor_input.hpp"
#include "console/reader.hpp"
#include "console/stream_input.hpp"
#include "reader_cases.hpp"
#include "scanf_reference.hpp"

namespace {

using console::ReadResult;
using console::Value;

constexpr Value untouched = 424242;

int checks = 0;
int failures = 0;

// Counts one check, and writes where it failed.
bool check(bool holds, const char* name, const char* what, std::size_t read) {
    ++checks;
    if (!holds) {
        ++failures;
        std::printf("FAILED %s, read %zu: %s\n", name, read, what);
    }
    return holds;
}

// A temporary file that holds the bytes, read from its start.
[[nodiscard]] std::FILE* file_of(std::string_view bytes) {
    std::FILE* const file = std::tmpfile();
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fseek(file, 0, SEEK_SET) != 0) {
        std::perror("plain_reader_check: cannot make a temporary file");
        std::exit(2);
    }
    return file;
}

// The bytes from a position on; substr's range check would throw.
[[nodiscard]] std::string_view from(std::string_view bytes, long position) {
    if (position < 0 || static_cast<std::size_t>(position) > bytes.size()) {
        return "(no such position)";
    }
    bytes.remove_prefix(static_cast<std::size_t>(position));
    return bytes;
}

// What the next read of the stream would see, counting a byte put back.
[[nodiscard]] std::string_view unread(std::FILE* stream, std::string_view bytes) {
    return from(bytes, std::ftell(stream));
}

[[nodiscard]] bool read_as_stepped(console::ValueReader& reader, const ReaderStep& step) {
    Value value = untouched;
    const ReadResult result = reader.read(value);
    return result == step.result &&
           value == (step.result == ReadResult::stored ? step.value : untouched);
}

// Through the C library's stream, leaving the rest after every read.
void read_table_from_a_stream(const ReaderCase& reader_case) {
    std::FILE* const stream = file_of(reader_case.input);
    console::StreamInput input{stream};
    console::ValueReader reader{input};
    for (std::size_t index = 0; index < reader_case.steps.size(); ++index) {
        const ReaderStep& step = reader_case.steps[index];
        check(read_as_stepped(reader, step), reader_case.name, "stream: result or Value",
              index + 1);
        reader.leave_rest();
        check(unread(stream, reader_case.input) == step.rest, reader_case.name, "stream: rest",
              index + 1);
    }
    static_cast<void>(std::fclose(stream));
}

// Through a file's descriptor, as the programs read a file: the offset
// after the last read is where the rest starts.
void read_table_from_a_descriptor(const ReaderCase& reader_case) {
    std::FILE* const file = file_of(reader_case.input);
    const int descriptor = fileno(file);
    {
        static std::array<unsigned char, console::DescriptorInput::storage_size> storage;
        console::DescriptorInput input{descriptor, console::InputKind::seekable, storage};
        console::ValueReader reader{input};
        for (std::size_t index = 0; index < reader_case.steps.size(); ++index) {
            check(read_as_stepped(reader, reader_case.steps[index]), reader_case.name,
                  "descriptor: result or Value", index + 1);
        }
        reader.leave_rest();
    }
    const off_t offset = ::lseek(descriptor, 0, SEEK_CUR);
    check(from(reader_case.input, static_cast<long>(offset)) == reader_case.steps.back().rest,
          reader_case.name, "descriptor: rest", reader_case.steps.size());
    static_cast<void>(std::fclose(file));
}

// The reader and fscanf on two streams of the same bytes, read by read,
// until the input ends or a read blocks without consuming anything.
void compare_with_fscanf(const ReaderCase& reader_case) {
    if (scanf_reference::has_number_out_of_range(reader_case.input)) {
        return;  // where the C library's result is undefined
    }
    std::FILE* const ours = file_of(reader_case.input);
    std::FILE* const theirs = file_of(reader_case.input);
    console::StreamInput our_input{ours};
    console::ValueReader reader{our_input};
    for (std::size_t read = 1; read <= reader_case.input.size() + 1; ++read) {
        const long before = std::ftell(ours);
        Value our_value = untouched;
        int their_value = untouched;
        const ReadResult our_read = reader.read(our_value);
        reader.leave_rest();
        const int their_result = scanf_reference::library_scan(theirs, their_value);
        const auto our_result = static_cast<int>(our_read);
        const std::string_view rest = unread(ours, reader_case.input);
        const bool same = rest == unread(theirs, reader_case.input) && our_value == their_value &&
                          (our_result == their_result ||
                           (rest.empty() && scanf_reference::may_differ(our_read, their_result,
                                                                        reader_case.input)));
        if (!check(same, reader_case.name, "against fscanf", read) || our_result == -1 ||
            (our_result == 0 && std::ftell(ours) == before)) {
            break;
        }
    }
    static_cast<void>(std::fclose(ours));
    static_cast<void>(std::fclose(theirs));
}

// A stream whose underlying reads deliver the text up to a byte, then fail
// with EIO, then fail with EBADF, then deliver the rest: a reader that ever
// asks again after the first failure sees something else than the end.
class FailingStream {
  public:
    FailingStream(std::string_view text, std::size_t failure_at) noexcept
        : text_{text}, failure_at_{failure_at} {
        const cookie_io_functions_t functions{&FailingStream::read, nullptr, nullptr, nullptr};
        stream_ = fopencookie(this, "r", functions);
        // A small buffer puts failures both at a refill of a full buffer and
        // after a short read.
        if (stream_ == nullptr || std::setvbuf(stream_, nullptr, _IOFBF, 4) != 0) {
            std::perror("plain_reader_check: fopencookie failed");
            std::exit(2);
        }
    }
    FailingStream(const FailingStream&) = delete;
    FailingStream& operator=(const FailingStream&) = delete;
    FailingStream(FailingStream&&) = delete;
    FailingStream& operator=(FailingStream&&) = delete;
    ~FailingStream() { static_cast<void>(std::fclose(stream_)); }

    [[nodiscard]] std::FILE* get() const noexcept { return stream_; }
    [[nodiscard]] int calls() const noexcept { return calls_; }

  private:
    static ssize_t read(void* cookie, char* buffer, std::size_t size) {
        auto& self = *static_cast<FailingStream*>(cookie);
        ++self.calls_;
        if (self.delivered_ == self.failure_at_ && self.failures_ < 2) {
            errno = self.failures_++ == 0 ? EIO : EBADF;
            return -1;
        }
        const std::size_t limit = self.failures_ < 2 ? self.failure_at_ : self.text_.size();
        const std::size_t length = std::min(size, limit - self.delivered_);
        std::memcpy(buffer, self.text_.data() + self.delivered_, length);
        self.delivered_ += length;
        return static_cast<ssize_t>(length);
    }

    std::string_view text_;
    std::size_t failure_at_;
    std::size_t delivered_ = 0;
    int failures_ = 0;
    int calls_ = 0;
    std::FILE* stream_ = nullptr;
};

// The reads before the failure count as on the text cut there; from the
// failure on, every read ends without touching the stream, and the errno of
// the first failure is kept.
void fail_at(std::string_view text, std::size_t failure_at) {
    FailingStream failing{text, failure_at};
    std::string_view before_failure = text;
    before_failure.remove_suffix(text.size() - failure_at);
    std::FILE* const cut = file_of(before_failure);
    console::StreamInput failing_input{failing.get()};
    console::StreamInput cut_input{cut};
    console::ValueReader reader{failing_input};
    console::ValueReader model{cut_input};
    int calls_at_the_end = -1;
    for (std::size_t read = 1; read <= 12; ++read) {
        Value value = untouched;
        Value expected = untouched;
        const ReadResult result = reader.read(value);
        check(result == model.read(expected) && value == expected, "failure at a byte",
              "the same read as on the text cut there", read);
        if (result == ReadResult::ended && calls_at_the_end < 0) {
            calls_at_the_end = failing.calls();
        }
    }
    if (calls_at_the_end >= 0) {
        check(failing.calls() == calls_at_the_end, "failure at a byte",
              "no read after the failure touches the stream", 12);
        check(reader.error_number() == EIO, "failure at a byte", "the first errno is kept", 12);
    }
    static_cast<void>(std::fclose(cut));
}

}  // namespace

int main() {
    for (const ReaderCase& reader_case : reader_cases()) {
        read_table_from_a_stream(reader_case);
        read_table_from_a_descriptor(reader_case);
        compare_with_fscanf(reader_case);
    }
    // Failures inside white space, right after a sign, inside and after
    // digits, and in front of a character that blocks.
    for (const std::string_view text : {" -12  +345\t6\n", "7-8 +\v- 90x"}) {
        for (std::size_t failure_at = 0; failure_at <= text.size(); ++failure_at) {
            fail_at(text, failure_at);
        }
    }
    std::printf("%d checks, %d failed\n", checks, failures);
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
