// Holds the reader against the C library's own fscanf("%d") on every input
// of up to LENGTH bytes drawn from a fixed alphabet of byte classes, read by
// read: the same result, the same Value and the same position after each
// read, on both of the reader's paths (scanning a window in place, and
// taking one byte at a time), by a reader not told its reads and by one
// told of each, which must also use of every look what it said it would. Only the differences that
// scanf_reference lists are allowed. Writes how many inputs and reads it compared, and each kind of
// difference it met; exits 1 on any difference not listed.
//
//   exhaustive_scanf_check LENGTH
//
// It allocates nothing and needs no test framework, so that it runs on
// every C library the programs are built for.

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/reader.hpp"
#include "memory_input.hpp"
#include "scanf_reference.hpp"

namespace {

using console::ReadResult;
using scanf_reference::Difference;

// A byte of each class that the number format tells apart: blank, line end,
// other white space, both signs, zero, a digit in the middle and the
// highest, a letter, NUL, and a byte with the high bit set.
constexpr std::array<char, 11> alphabet{' ', '\n', '\t', '+',  '-',   '0',
                                        '7', '9',  'a',  '\0', '\x80'};

// Nine digits are always within range; from ten on, the C library's value
// for some of them is undefined.
constexpr std::size_t longest = 9;

constexpr int untouched = 0x5eed;
constexpr int shown_at_most = 10;

struct Tally {
    unsigned long long inputs = 0;
    unsigned long long reads = 0;
    unsigned long long sign_at_the_end = 0;
    unsigned long long white_space_at_the_end = 0;
    int unlisted = 0;
};

// The C library's stream over the input, one for each length: a stream over
// memory where the C library has fmemopen, else a temporary file written
// over for each input.
class ReferenceStream {
  public:
    explicit ReferenceStream(std::size_t length) noexcept : length_{length} {
#if defined(_WIN32)
        stream_ = std::tmpfile();
#else
        // fmemopen takes no empty buffer.
        stream_ = length == 0 ? std::tmpfile() : fmemopen(bytes_.data(), length, "r");
#endif
        if (stream_ == nullptr) {
            std::perror("exhaustive_scanf_check: cannot open the C library's stream");
            std::exit(2);
        }
    }
    ReferenceStream(const ReferenceStream&) = delete;
    ReferenceStream& operator=(const ReferenceStream&) = delete;
    ReferenceStream(ReferenceStream&&) = delete;
    ReferenceStream& operator=(ReferenceStream&&) = delete;
    ~ReferenceStream() {
        static_cast<void>(std::fclose(stream_));
    }

    // Makes the stream read these bytes from the start.
    [[nodiscard]] std::FILE* load(std::string_view input) noexcept {
        std::memcpy(bytes_.data(), input.data(), length_);
#if defined(_WIN32)
        std::rewind(stream_);
        if (std::fwrite(bytes_.data(), 1, length_, stream_) != length_ ||
            std::fflush(stream_) != 0) {
            std::perror("exhaustive_scanf_check: cannot write the C library's stream");
            std::exit(2);
        }
#endif
        std::rewind(stream_);
        return stream_;
    }

  private:
    std::array<char, longest> bytes_{};
    std::size_t length_;
    std::FILE* stream_ = nullptr;
};

// The report is best effort: the exit status is what counts.
void show_input(std::string_view input) {
    static_cast<void>(std::fputc('"', stdout));
    for (const char byte : input) {
        const auto code = static_cast<unsigned char>(byte);
        if (code >= 0x21 && code < 0x7f && byte != '"' && byte != '\\') {
            static_cast<void>(std::fputc(byte, stdout));
        } else {
            std::printf("\\x%02x", static_cast<unsigned>(code));
        }
    }
    static_cast<void>(std::fputc('"', stdout));
}

// How the reader is made: not told its reads, or told of each, as the
// programs' reader is told its ten, so that it says at each look what the
// read will use of it.
enum class Reader : bool { not_told, told };

// One read, and the rest left: by the reader that is not told, or by a
// reader of its own, told that it makes this one read.
[[nodiscard]] ReadResult read_once(Reader kind, console::ValueReader& not_told,
                                   console::Input& input, console::Value& value) noexcept {
    if (kind == Reader::not_told) {
        const ReadResult result = not_told.read(value);
        not_told.leave_rest();
        return result;
    }
    console::ValueReader told{input, 1};
    const ReadResult result = told.read(value);
    told.leave_rest();
    return result;
}

// The reads of the input have come to a stop: a told reader must have used
// of each look what it said it would use.
void check_what_the_reader_said(std::string_view input, std::size_t window_size, Reader kind,
                                const MemoryInput& ours, Tally& tally) {
    if (kind == Reader::told && ours.misjudged() != 0 && ++tally.unlisted <= shown_at_most) {
        show_input(input);
        std::printf(", window of %zu, told: %d looks used other than the reader said\n",
                    window_size, ours.misjudged());
    }
}

// Reads the input both ways at once, until it ends or a read blocks without
// consuming anything (every later read would do the same).
void compare(std::string_view input, std::size_t window_size, Reader kind,
             ReferenceStream& reference, Tally& tally) {
    MemoryInput ours{input, window_size};
    console::ValueReader reader{ours};
    std::FILE* const theirs = reference.load(input);
    for (std::size_t read = 1; read <= input.size() + 1; ++read) {
        const std::size_t before = ours.position();
        console::Value our_value = untouched;
        int their_value = untouched;
        const ReadResult our_read = read_once(kind, reader, ours, our_value);
        const int their_result = scanf_reference::library_scan(theirs, their_value);
        const long their_position = std::ftell(theirs);
        ++tally.reads;

        const auto our_result = static_cast<int>(our_read);
        const Difference difference =
            ours.position() == input.size()
                ? scanf_reference::allowed_difference(our_read, their_result, input)
                : Difference::none;
        const bool same_position =
            their_position >= 0 && static_cast<std::size_t>(their_position) == ours.position();
        if (!same_position || our_value != their_value ||
            (our_result != their_result && difference == Difference::none)) {
            if (++tally.unlisted <= shown_at_most) {
                show_input(input);
                std::printf(
                    ", window of %zu, read %zu: ours %d, value %d, at %zu; "
                    "fscanf's %d, value %d, at %ld\n",
                    window_size, read, our_result, static_cast<int>(our_value), ours.position(),
                    their_result, their_value, their_position);
            }
            return;
        }
        if (our_result != their_result) {
            ++(difference == Difference::sign_at_the_end ? tally.sign_at_the_end
                                                         : tally.white_space_at_the_end);
        }
        // cppcheck-suppress knownConditionTrueFalse ; the read moved it, through the reader
        if (our_result == -1 || (our_result == 0 && ours.position() == before)) {
            check_what_the_reader_said(input, window_size, kind, ours, tally);
            return;
        }
    }
    if (++tally.unlisted <= shown_at_most) {
        show_input(input);
        std::printf(": the reads never came to a stop\n");
    }
}

// Every input of the given length, in turn, like the digits of an odometer.
void compare_every_input_of(std::size_t length, Tally& tally) {
    ReferenceStream reference{length};
    std::array<std::size_t, longest> classes{};
    std::array<char, longest> bytes{};
    for (;;) {
        for (std::size_t place = 0; place < length; ++place) {
            bytes[place] = alphabet[classes[place]];
        }
        const std::string_view input{bytes.data(), length};
        for (const Reader kind : {Reader::not_told, Reader::told}) {
            compare(input, input.size(), kind, reference, tally);
            compare(input, 1, kind, reference, tally);
        }
        ++tally.inputs;
        std::size_t place = 0;
        while (place < length && ++classes[place] == alphabet.size()) {
            classes[place++] = 0;
        }
        if (place == length) {
            return;
        }
    }
}

void show_listed(Difference difference, unsigned long long reads) {
    const std::string_view reason = scanf_reference::reason(difference);
    std::printf("listed difference, %.*s: %llu reads\n", static_cast<int>(reason.size()),
                reason.data(), reads);
}

[[nodiscard]] std::size_t length_argument(int argc, char** argv) {
    if (argc == 2) {
        char* end = nullptr;
        const unsigned long length = std::strtoul(argv[1], &end, 10);
        if (end != argv[1] && *end == '\0' && length <= longest) {
            return length;
        }
    }
    static_cast<void>(
        std::fprintf(stderr, "usage: exhaustive_scanf_check LENGTH (at most %zu)\n", longest));
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t longest_input = length_argument(argc, argv);
    Tally tally;
    for (std::size_t length = 0; length <= longest_input; ++length) {
        compare_every_input_of(length, tally);
    }
    std::printf(
        "inputs of up to %zu bytes over %zu byte classes: %llu inputs, %llu reads, each "
        "input on both reading paths, by a reader told its reads and by one not told\n",
        longest_input, alphabet.size(), tally.inputs, tally.reads);
    show_listed(Difference::sign_at_the_end, tally.sign_at_the_end);
    show_listed(Difference::white_space_at_the_end, tally.white_space_at_the_end);
    std::printf("differences not listed: %d\n", tally.unlisted);
    return tally.unlisted == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
