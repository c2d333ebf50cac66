// Reads the fuzz input to its end through the descriptor input, as the
// programs read standard input, with faults injected into its system calls,
// and holds every read against the C library's "%d" on the same bytes where
// the number is within range, against the nearest Value where it is not, and
// against the reader's own promises. Short calls, EINTR and EAGAIN must
// change nothing; EIO must look like the end of the text where the bytes
// shown so far end, with the errno kept.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "console/reader.hpp"
#include "descriptor_sources.hpp"
#include "faulty_calls.hpp"
#include "fuzz_input.hpp"
#include "posix/descriptor_input_room.hpp"
#include "reader_checks.hpp"
#include "scanf_reference.hpp"

namespace {

using console::InputKind;
using console::ReadResult;
using console::Value;

constexpr int read_limit = 64;
// The tested kinds whose bytes are one stream, so that where the reads
// stand is a place in the text: a packet is taken whole.
constexpr auto kinds = [] {
    constexpr auto stream_count =
        static_cast<std::size_t>(std::count_if(tested_kinds.begin(), tested_kinds.end(),
                                               [](const TestedKind& row) { return !row.packets; }));
    std::array<InputKind, stream_count> streams{};
    std::size_t next = 0;
    for (const TestedKind& row : tested_kinds) {
        if (!row.packets) {
            streams[next++] = row.kind;
        }
    }
    return streams;
}();
constexpr std::size_t largest_text = 65536;

[[nodiscard]] bool is_sign(char character) {
    return character == '+' || character == '-';
}

// The number a stored read consumed: its sign and digits, with the white
// space before it left out.
struct Token {
    bool negative = false;
    std::string_view digits;
};

[[nodiscard]] Token token_of(std::string_view consumed) {
    const std::size_t start = consumed.find_first_not_of(" \t\n\v\f\r");
    require(start != std::string_view::npos);
    Token token;
    std::string_view rest = consumed.substr(start);
    if (is_sign(rest.front())) {
        token.negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    require(!rest.empty() && rest.find_first_not_of("0123456789") == std::string_view::npos);
    token.digits = rest;
    return token;
}

[[nodiscard]] bool in_range(const Token& token) {
    return scanf_reference::in_range(token.negative, token.digits);
}

struct Read {
    ReadResult result;
    Value value;
    std::size_t end;  // how much of the text the reads have taken after it
};

// How far the input has been taken, once what was not used is left.
[[nodiscard]] std::size_t taken(InputKind kind, int descriptor, std::size_t size) {
    if (kind == InputKind::file) {
        const off_t offset = ::lseek(descriptor, 0, SEEK_CUR);
        require(offset >= 0);
        return static_cast<std::size_t>(offset);
    }
    // What a pipe or socket still holds was not taken.
    int available = 0;
    require(::ioctl(descriptor, FIONREAD, &available) == 0);
    return size - static_cast<std::size_t>(available);
}

// The reads as theirs: the C library's "%d" on a stream of the same bytes.
void hold_against_the_library(std::string_view text, const std::vector<Read>& reads,
                              bool positions_known) {
    // fmemopen takes no empty buffer.
    std::FILE* theirs =
        text.empty() ? std::tmpfile() : fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    require(theirs != nullptr);
    std::size_t before = 0;
    for (const Read& read : reads) {
        const Token token = read.result == ReadResult::stored && positions_known
                                ? token_of(text.substr(before, read.end - before))
                                : Token{};
        if (read.result == ReadResult::stored && positions_known && !in_range(token)) {
            require(read.value ==
                    (token.negative ? console::lowest_value : console::highest_value));
            break;  // the C library's value is undefined from here on
        }
        int their_value = untouched;
        const int their_result = scanf_reference::library_scan(theirs, their_value);
        require(static_cast<int>(read.result) == their_result ||
                scanf_reference::may_differ(read.result, their_result, text));
        if (!positions_known && read.result == ReadResult::stored && their_value != read.value) {
            break;  // out of range, which only the positions could have told
        }
        require(read.value == their_value);
        if (positions_known) {
            require(static_cast<std::size_t>(std::ftell(theirs)) == read.end);
        }
        before = read.end;
    }
    static_cast<void>(std::fclose(theirs));
}

// The read that met a failure took the text from where the read before it
// left off up to some place where the failure ended it: some cut of the
// text from there must give the same read.
void hold_failed_read_against_some_cut(std::string_view text, std::size_t start, const Read& read) {
    if (read.result == ReadResult::stored &&
        (read.value == console::lowest_value || read.value == console::highest_value)) {
        return;  // possibly out of range, where the C library says nothing
    }
    const std::string_view rest = text.substr(start);
    for (std::size_t cut = 0; cut <= rest.size(); ++cut) {
        const std::string_view piece = rest.substr(0, cut);
        std::FILE* theirs = piece.empty()
                                ? std::tmpfile()
                                : fmemopen(const_cast<char*>(piece.data()), piece.size(), "r");
        require(theirs != nullptr);
        int their_value = untouched;
        const int their_result = scanf_reference::library_scan(theirs, their_value);
        static_cast<void>(std::fclose(theirs));
        if ((static_cast<int>(read.result) == their_result ||
             scanf_reference::may_differ(read.result, their_result, piece)) &&
            read.value == their_value) {
            return;
        }
    }
    require(false);
}

}  // namespace

// The first byte chooses the kind of input, whether the rest is left after
// every read or only after the last, and whether the reader is told how
// many reads it makes; the second, how many fault bytes
// follow, one per system call. The rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const InputKind kind = kinds[data[0] % std::size(kinds)];
    // Byte by byte, leaving loses the byte put back, so it comes only at the end.
    const bool leave_after_each_read = (data[0] & 0x10U) != 0 && kind != InputKind::byte_by_byte;
    // A reader told how many reads it makes before it leaves the rest has a
    // pipe or socket take what they use before it reads it.
    const bool told_the_reads = (data[0] & 0x20U) != 0 && !leave_after_each_read;
    const std::size_t fault_count = std::min<std::size_t>(data[1], size - 2);
    std::vector<Fault> faults;
    for (std::size_t index = 0; index < fault_count; ++index) {
        faults.push_back(static_cast<Fault>(data[2 + index] % 5U));
    }
    const std::string_view text{reinterpret_cast<const char*>(data + 2 + fault_count),
                                size - 2 - fault_count};
    if (text.size() > largest_text) {
        return 0;
    }

    const DescriptorSource source{kind, text};
    // The writer has finished, so EAGAIN comes only from the faults; on a
    // blocking descriptor it would be a receive timeout, a read error.
    require(::fcntl(source.descriptor(), F_SETFL, O_NONBLOCK) == 0);
    start_faults(kind, source.descriptor(), faults, told_the_reads);
    TestInput input{source.descriptor(), kind, faulty_calls()};
    ReaderTold told_or_not{input, told_the_reads, static_cast<std::size_t>(read_limit)};
    console::ValueReader& reader = *told_or_not;
    std::vector<Read> reads;
    // The read in which a failure came, if one did, or the number of reads
    // before a failure in leaving the rest.
    constexpr std::size_t none = SIZE_MAX;
    std::size_t failed_read = none;
    std::size_t reads_before_a_failed_leave = none;
    for (int count = 0; count < read_limit; ++count) {
        Value value = untouched;
        const ReadResult result = reader.read(value);
        require(result == ReadResult::stored || value == untouched);
        if (!reads.empty() && reads.back().result == ReadResult::ended) {
            require(result == ReadResult::ended);
        }
        if (reader.error_number() != 0 && failed_read == none &&
            reads_before_a_failed_leave == none) {
            failed_read = reads.size();
        }
        std::size_t end = 0;
        if (leave_after_each_read) {
            const bool failed_before = reader.error_number() != 0;
            reader.leave_rest();
            if (!failed_before && reader.error_number() != 0) {
                reads_before_a_failed_leave = reads.size() + 1;
            }
            end = taken(kind, source.descriptor(), text.size());
        }
        reads.push_back({result, value, end});
        if (result == ReadResult::ended) {
            break;
        }
    }
    reader.leave_rest();
    require(reader.error_number() == 0 || reader.error_number() == EIO);
    // After the failure, every read meets the end; before it, every read is whole.
    const bool failed_in_a_leave = reads_before_a_failed_leave != none;
    const std::size_t whole_reads =
        std::min({failed_read, reads_before_a_failed_leave, reads.size()});
    const std::size_t first_after = failed_in_a_leave ? whole_reads : whole_reads + 1;
    for (std::size_t index = first_after; index < reads.size(); ++index) {
        require(reads[index].result == ReadResult::ended);
    }
    if (!leave_after_each_read) {
        // Nothing was looked at twice, so the failure came right after
        // every byte shown so far.
        hold_against_the_library(failed_read != none ? text.substr(0, bytes_shown()) : text, reads,
                                 false);
        return 0;
    }
    if (failed_read < reads.size()) {
        const std::size_t start = failed_read == 0 ? 0 : reads[failed_read - 1].end;
        hold_failed_read_against_some_cut(text, start, reads[failed_read]);
    }
    reads.resize(whole_reads);
    // A failed leave leaves the last whole read's position unknown.
    hold_against_the_library(text, reads, !failed_in_a_leave);
    return 0;
}
