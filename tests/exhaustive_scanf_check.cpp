// Holds the reader against the C library's own fscanf("%d") on every input
// of up to LENGTH bytes drawn from a fixed alphabet of byte classes, read by
// read: the same result, the same Value and the same position after each
// read, on both of the reader's paths (scanning a window in place, and
// taking one byte at a time). Only the differences that scanf_reference
// lists are allowed. The same reads are then made by readers told how many
// of them they make, as the programs' reader is told its ten: each must
// give what it gave untold, leave the rest where those reads left it, and
// use of every look what it said it would use. Writes how many inputs and
// reads it compared, and each kind of difference it met; exits 1 on any
// difference not listed.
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

// What the reads of an input gave, read by read, up to where they came to
// a stop: each result, each Value, and where each left the input.
struct Record {
    std::array<ReadResult, longest + 1> results{};
    std::array<console::Value, longest + 1> values{};
    std::array<std::size_t, longest + 1> positions{};
    std::size_t reads = 0;
};

// Reads the input both ways at once, until it ends or a read blocks without
// consuming anything (every later read would do the same); records our
// reads, and returns whether they came to a stop as fscanf's did.
[[nodiscard]] bool compare(std::string_view input, std::size_t look_capacity,
                           ReferenceStream& reference, Record& record, Tally& tally) {
    MemoryInput ours{input, look_capacity};
    console::ValueReader reader{ours};
    std::FILE* const theirs = reference.load(input);
    for (std::size_t read = 1; read <= input.size() + 1; ++read) {
        const std::size_t before = ours.position();
        console::Value our_value = untouched;
        int their_value = untouched;
        const ReadResult our_read = reader.read(our_value);
        reader.leave_rest();
        const int their_result = scanf_reference::library_scan(theirs, their_value);
        const long their_position = std::ftell(theirs);
        ++tally.reads;
        record.results[read - 1] = our_read;
        record.values[read - 1] = our_value;
        record.positions[read - 1] = ours.position();
        record.reads = read;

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
                    look_capacity, read, our_result, static_cast<int>(our_value), ours.position(),
                    their_result, their_value, their_position);
            }
            return false;
        }
        if (our_result != their_result) {
            ++(difference == Difference::sign_at_the_end ? tally.sign_at_the_end
                                                         : tally.white_space_at_the_end);
        }
        // cppcheck-suppress knownConditionTrueFalse ; the read moved it, through the reader
        if (our_result == -1 || (our_result == 0 && ours.position() == before)) {
            return true;
        }
    }
    if (++tally.unlisted <= shown_at_most) {
        show_input(input);
        std::printf(": the reads never came to a stop\n");
    }
    return false;
}

// A reader told that it makes the first count of the recorded reads, as
// the programs' reader is told its ten, makes them and leaves the rest:
// each read gives what it gave untold, the rest is left where those reads
// left it, and every look is used as the reader said it would be.
void compare_told(std::string_view input, std::size_t look_capacity, const Record& record,
                  std::size_t count, Tally& tally) {
    MemoryInput ours{input, look_capacity};
    std::size_t differs_at = 0;  // the read that differs, from 1; 0 for none
    {
        console::ValueReader reader{ours, count};
        for (std::size_t read = 0; read < count; ++read) {
            console::Value value = untouched;
            const ReadResult result = reader.read(value);
            ++tally.reads;
            if (differs_at == 0 &&
                (result != record.results[read] || value != record.values[read])) {
                differs_at = read + 1;
            }
        }
        reader.leave_rest();
    }
    if ((differs_at != 0 || ours.position() != record.positions[count - 1] ||
         ours.misjudged() != 0) &&
        ++tally.unlisted <= shown_at_most) {
        show_input(input);
        std::printf(
            ", window of %zu, told of %zu reads: read %zu differs (0: none), the rest left at "
            "%zu where untold at %zu, %d looks used otherwise than the reader said\n",
            look_capacity, count, differs_at, ours.position(), record.positions[count - 1],
            ours.misjudged());
    }
}

// The input read by a reader that is not told its reads, against fscanf,
// and then by readers told of each number of those reads.
void compare_each_way(std::string_view input, std::size_t look_capacity, ReferenceStream& reference,
                      Tally& tally) {
    Record record;
    if (!compare(input, look_capacity, reference, record, tally)) {
        return;
    }
    for (std::size_t count = 1; count <= record.reads; ++count) {
        compare_told(input, look_capacity, record, count, tally);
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
        compare_each_way(input, input.size(), reference, tally);
        compare_each_way(input, 1, reference, tally);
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
        "input on both reading paths, by a reader not told its reads and by readers told of "
        "each number of them\n",
        longest_input, alphabet.size(), tally.inputs, tally.reads);
    show_listed(Difference::sign_at_the_end, tally.sign_at_the_end);
    show_listed(Difference::white_space_at_the_end, tally.white_space_at_the_end);
    std::printf("differences not listed: %d\n", tally.unlisted);
    return tally.unlisted == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
