// The descriptor input when its system calls misbehave, and when another
// reader takes from the same pipe or stream socket: short calls, EINTR
// and EAGAIN change nothing a reader sees, nor what it leaves for the next
// reader; EIO ends the input where the bytes shown so far end, with the
// error kept, and nothing touches the stream after it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/reader.hpp"
#include "descriptor_sources.hpp"
#include "descriptor_text.hpp"
#include "faulty_calls.hpp"
#include "gtest_check_log.hpp"
#include "one_call_replaced.hpp"
#include "posix/descriptor_input_room.hpp"
#include "reader_checks.hpp"
#include "same_reads.hpp"
#include "stream_input.hpp"
#include "test_streams.hpp"
#include "whole_reads.hpp"

namespace {

using ::name_of;
using console::InputKind;
using console::ReadResult;
using console::Value;

// Every kind of place for a fault: in white space, right after a sign, in
// and after digits, and in front of a character that blocks.
constexpr std::string_view text = " -12  +345\t6\n7-8 +\v- 90 1 2 3 4 5x 6";

// Ten numbers and more, whose reads all store: short looks start in every
// place between and in them.
constexpr std::string_view ten_and_more = "1 2 3 4 5 6 7 8 9 10 11 12";

// A reader told how many reads it makes, as the programs' are, has a pipe
// or socket take what the reads use before it reads it; one that is not
// told has it taken afterwards.
enum class Reader : bool { not_told, told_the_reads };
constexpr Reader both_readers[] = {Reader::told_the_reads, Reader::not_told};

[[nodiscard]] const char* name_of(Reader reader) {
    return reader == Reader::told_the_reads ? "told the reads" : "not told the reads";
}

[[nodiscard]] Reads read_with(console::Input& input, Reader reader) {
    return ::read_with(input, reader == Reader::told_the_reads);
}

// The stream's writer has finished, so a non-blocking descriptor never
// finds it empty: EAGAIN comes only from the faults.
[[nodiscard]] Reads faulty_reads(std::string_view bytes, InputKind kind, Reader reader,
                                 std::vector<Fault> faults) {
    const DescriptorSource source{kind, bytes};
    EXPECT_EQ(::fcntl(source.descriptor(), F_SETFL, O_NONBLOCK), 0);
    start_faults(kind, source.descriptor(), std::move(faults));
    TestInput input{source.descriptor(), kind, faulty_calls()};
    Reads reads = read_with(input, reader);
    reads.rest = read_to_end(source.descriptor());
    return reads;
}

constexpr InputKind kinds[] = {InputKind::pipe, InputKind::stream_socket, InputKind::file};

TEST(InputFault, ShortCallsInterruptionsAndWaitsChangeNothing) {
    for (const std::string_view bytes : {text, ten_and_more}) {
        const Reads model = model_reads(bytes);
        for (const InputKind kind : kinds) {
            for (const Reader reader : both_readers) {
                for (const Fault fault :
                     {Fault::short_call, Fault::interrupted, Fault::would_block}) {
                    for (const std::size_t period : {1U, 2U, 3U}) {
                        SCOPED_TRACE(testing::Message()
                                     << "\"" << bytes << "\", " << name_of(kind) << ", "
                                     << name_of(reader) << ", fault " << static_cast<int>(fault)
                                     << " every " << period << " calls");
                        std::vector<Fault> faults(200, Fault::none);
                        for (std::size_t call = 0; call < faults.size(); call += period) {
                            faults[call] = fault;
                        }
                        const Reads ours = faulty_reads(bytes, kind, reader, faults);
                        expect_same_reads(ours, model);
                        EXPECT_EQ(ours.rest, model.rest);
                        EXPECT_EQ(ours.error_number, 0);
                        EXPECT_TRUE(waited_as_a_blocking_call_would(fault, POLLIN));
                    }
                }
            }
        }
    }
}

// The failure as the faulty calls placed it: after so many short calls.
class FaultyFailure final : public FailingSource {
  public:
    explicit FaultyFailure(std::size_t short_calls) noexcept : short_calls_{short_calls} {}

    [[nodiscard]] int calls() const override { return calls_made(); }
    [[nodiscard]] bool failed() const override {
        return calls_made() > static_cast<int>(short_calls_);
    }
    [[nodiscard]] std::size_t bytes_before_failure() const override { return bytes_shown(); }

  private:
    std::size_t short_calls_;
};

// Short calls first, so that the failure falls at many places in the text.
TEST(InputFault, FailureEndsTheInputWhereTheBytesShownEnd) {
    GoogleTestLog log;
    for (const std::string_view failure_text : failure_texts) {
        for (const InputKind kind : kinds) {
            for (const Reader reader : both_readers) {
                for (std::size_t short_calls = 0; short_calls <= 2 * failure_text.size();
                     ++short_calls) {
                    SCOPED_TRACE(testing::Message()
                                 << name_of(kind) << ", " << name_of(reader) << ", failure after "
                                 << short_calls << " short calls");
                    std::vector<Fault> faults(short_calls, Fault::short_call);
                    faults.push_back(Fault::failure);
                    const DescriptorSource source{kind, failure_text};
                    const bool told = reader == Reader::told_the_reads;
                    start_faults(kind, source.descriptor(), faults, told);
                    TestInput input{source.descriptor(), kind, faulty_calls()};
                    check_failure_ends_the_input(input, told, failure_text,
                                                 FaultyFailure{short_calls}, failure_text, log);
                }
            }
        }
    }
}

// A pipe of its own, which the input looks through, cannot be made: no
// descriptor or no pipe memory to spare. The reads read as ever, one byte
// at a time, and the one byte that they read and did not use is told.
TEST(InputFault, PipeThatCannotBeMadeTellsWhyTheByteAfterTheReadsIsLost) {
    const Reads model = model_reads(text);
    for (const int why : {EMFILE, ENFILE, EPERM}) {
        SCOPED_TRACE(why);
        const DescriptorSource source{InputKind::pipe, text};
        start_faults(InputKind::pipe, source.descriptor(), {});
        fail_pipes(why);
        TestInput input{source.descriptor(), InputKind::pipe, faulty_calls()};
        Reads ours = read_with(input);
        ours.rest = read_to_end(source.descriptor());
        expect_one_byte_lost_and_told(ours, ours.rest, model, why);
    }
}

// The looking pipe, whose read gives back what tee showed, fails or ends
// there: at the placement's try, the pipe is read a byte at a time, the
// byte after the reads lost and told; at a look, the input ends with the
// error, nothing taken from the pipe.
struct LookingPipeReads {
    int source = -1;
    int failing_read = 0;  // the looking pipe's read that fails, from 1
    int made = 0;
    int error = 0;  // its errno; 0 for an end where bytes were shown
};
LookingPipeReads looking_pipe_reads;

ssize_t read_failing_on_the_looking_pipe(int descriptor, void* buffer, std::size_t size) {
    if (descriptor != looking_pipe_reads.source &&
        ++looking_pipe_reads.made >= looking_pipe_reads.failing_read) {
        if (looking_pipe_reads.error == 0) {
            return 0;
        }
        errno = looking_pipe_reads.error;
        return -1;
    }
    return ::read(descriptor, buffer, size);
}

TEST(InputFault, LookingPipeThatFailsOrEndsIsTold) {
    const console::SystemCalls calls = with_call_replaced(
        console::system_calls(), &console::SystemCalls::read, read_failing_on_the_looking_pipe);
    const Reads model = model_reads(text);
    for (const int error : {EPERM, 0}) {
        const int told = error != 0 ? error : EIO;
        {
            SCOPED_TRACE(testing::Message() << "at the placement's try, errno " << error);
            const DescriptorSource source{InputKind::pipe, text};
            looking_pipe_reads = {source.descriptor(), 1, 0, error};
            console::Placement placement = console::pipe_placement(source.descriptor(), calls);
            EXPECT_EQ(placement.kind, InputKind::byte_by_byte);
            EXPECT_EQ(placement.cannot_leave_because, told);
            TestInput input{source.descriptor(), std::move(placement), calls};
            Reads ours = read_with(input);
            ours.rest = read_to_end(source.descriptor());
            expect_one_byte_lost_and_told(ours, ours.rest, model, told);
        }
        {
            SCOPED_TRACE(testing::Message() << "at the first look, errno " << error);
            const DescriptorSource source{InputKind::pipe, text};
            looking_pipe_reads = {source.descriptor(), 2, 0, error};
            TestInput input{source.descriptor(), InputKind::pipe, calls};
            Reads ours = read_with(input);
            ours.rest = read_to_end(source.descriptor());
            expect_same_reads(ours, model_reads(""));
            EXPECT_EQ(ours.error_number, told);
            EXPECT_EQ(ours.rest, text);
        }
    }
}

// A pipe that cannot be looked at, for this pipe or at all (tee fails with
// EINVAL or ENOSYS, as under a seccomp filter or an emulator): the reads
// read as ever, one byte at a time, and the one byte that they read and did
// not use is told.
TEST(InputFault, PipeWithoutTeeTellsWhyTheByteAfterTheReadsIsLost) {
    const Reads model = model_reads(text);
    for (const int why : {ENOSYS, EINVAL}) {
        for (const Reader reader : both_readers) {
            SCOPED_TRACE(testing::Message() << name_of(reader) << ", errno " << why);
            const DescriptorSource source{InputKind::pipe, text};
            start_faults(InputKind::pipe, source.descriptor(), {});
            fail_tees(why);
            TestInput input{source.descriptor(), InputKind::pipe, faulty_calls()};
            Reads ours = read_with(input, reader);
            ours.rest = read_to_end(source.descriptor());
            expect_one_byte_lost_and_told(ours, ours.rest, model, why);
        }
    }
}

// Where splice cannot move the bytes looked at (EINVAL, ENOSYS), a plain
// read takes them: nothing changes for the reads or the next reader.
TEST(InputFault, TakeWithoutSpliceReadsInstead) {
    const Reads model = model_reads(text);
    for (const int why : {EINVAL, ENOSYS}) {
        for (const Reader reader : both_readers) {
            SCOPED_TRACE(testing::Message() << name_of(reader) << ", errno " << why);
            const DescriptorSource source{InputKind::pipe, text};
            start_faults(InputKind::pipe, source.descriptor(),
                         std::vector<Fault>(200, Fault::short_call));
            TestInput input{source.descriptor(), InputKind::pipe, faulty_calls()};
            fail_splices(why);
            Reads ours = read_with(input, reader);
            ours.rest = read_to_end(source.descriptor());
            expect_same_reads(ours, model);
            EXPECT_EQ(ours.rest, model.rest);
            EXPECT_EQ(ours.error_number, 0);
        }
    }
}

[[nodiscard]] std::size_t open_descriptors() {
    const auto entries = std::filesystem::directory_iterator{"/proc/self/fd"};
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

// The pipe of the input's own is made once, with the input, however many
// looks and takes there are, and closed with it.
TEST(InputFault, OwnPipeIsMadeOnceAndClosedWithTheInput) {
    for (const Reader reader : both_readers) {
        SCOPED_TRACE(name_of(reader));
        const DescriptorSource source{InputKind::pipe, text};
        const std::size_t before = open_descriptors();
        {
            start_faults(InputKind::pipe, source.descriptor(),
                         std::vector<Fault>(200, Fault::short_call));
            TestInput input{source.descriptor(), InputKind::pipe, faulty_calls()};
            const Reads ours = read_with(input, reader);
            EXPECT_EQ(ours.error_number, 0);
            EXPECT_GT(takes_made(), 10);
            EXPECT_EQ(open_descriptors(), before + 2);
        }
        EXPECT_EQ(open_descriptors(), before);
    }
}

// EAGAIN is the end of a receive time limit only on a socket that has one
// (SO_RCVTIMEO): a read error, as for a plain read, with no wait. From any
// other descriptor, blocking as it may be when asked, it says that someone
// made the descriptor non-blocking, now or for a moment: it is waited for,
// as a blocking call would have waited, and the reads read as ever.
TEST(InputFault, EagainIsAReadErrorOnlyAtASocketsTimeLimit) {
    for (const InputKind kind : kinds) {
        for (const bool time_limit : {false, true}) {
            if (time_limit && kind != InputKind::stream_socket) {
                continue;
            }
            SCOPED_TRACE(testing::Message()
                         << name_of(kind) << (time_limit ? ", a receive time limit" : ""));
            const DescriptorSource source{kind, text};
            if (time_limit) {
                const timeval limit{1, 0};
                ASSERT_EQ(::setsockopt(source.descriptor(), SOL_SOCKET, SO_RCVTIMEO, &limit,
                                       sizeof limit),
                          0);
            }
            start_faults(kind, source.descriptor(), {Fault::would_block});
            TestInput input{source.descriptor(), kind, faulty_calls()};
            const Reads ours = read_with(input);
            expect_same_reads(ours, model_reads(time_limit ? "" : text));
            EXPECT_EQ(ours.error_number, time_limit ? EAGAIN : 0);
            EXPECT_EQ(polls_made() > 0, !time_limit);
        }
    }
}

// A socket whose time limit cannot be read, as where an emulator answers a
// query of it with an int: an EAGAIN there may be the limit's end, and is a
// read error, for a wait could last for ever.
TEST(InputFault, EagainWhereTheTimeLimitIsUnknownIsAReadError) {
    console::SystemCalls calls = faulty_calls();
    calls.getsockopt = [](int descriptor, int level, int name, void* value, socklen_t* size) {
        if (level == SOL_SOCKET && (name == SO_RCVTIMEO || name == SO_SNDTIMEO)) {
            *size = sizeof(int);
            std::memset(value, 0, *size);
            return 0;
        }
        return ::getsockopt(descriptor, level, name, value, size);
    };
    const DescriptorSource source{InputKind::stream_socket, text};
    start_faults(InputKind::stream_socket, source.descriptor(), {Fault::would_block});
    TestInput input{source.descriptor(), InputKind::stream_socket, calls};
    const Reads ours = read_with(input);
    expect_same_reads(ours, model_reads(""));
    EXPECT_EQ(ours.error_number, EAGAIN);
}

// Texts for another reader's races: the text whose reads block early; ten
// numbers and more, so that looks start everywhere between and in them; and
// ten numbers that repeat, where a take that comes up short took bytes
// that look like those looked at: with all alike, and with one other among
// them, where what the take's copy held from earlier takes, past the bytes
// it got, looks like the rest of those looked at too.
// A reader that is not told its reads rightly reads on where the bytes it
// took are those it looked at, wherever they came from, so it runs only
// the texts that do not repeat.
struct Race {
    std::string_view text;
    std::size_t taken;  // by the other reader
    bool repeats;
};
constexpr Race races[] = {{text, 1, false},
                          {ten_and_more, 1, false},
                          {"1 2 - 3 4 5 6 7 8 9 10 11 12", 1, false},
                          {"7 7 7 7 7 7 7 7 7 7", 2, true},
                          {"77 77 77 77 77 77 5 77 77 77", 3, true}};

// Another reader takes bytes between the look and the take, at every take
// in turn, with whole looks and with short looks, so that there are many.
// A reader told its reads reads on from what its input did take: its reads
// are those of the stream without those bytes, and the rest is the stream's
// rest after them, unless its take went past where its reads end, which it
// tells. A reader that is not told has counted bytes that it then could not
// take, and tells that, unless the other reader took none that it counted.
// Either way, what is lost is at most what the take that raced took:
// nothing is taken after it.
TEST(InputFault, AnotherReaderBetweenLookAndTake) {
    for (const InputKind kind : {InputKind::pipe, InputKind::stream_socket}) {
        for (const Reader reader : both_readers) {
            for (const bool short_looks : {false, true}) {
                for (const Race& race : races) {
                    if (race.repeats && reader == Reader::not_told) {
                        continue;
                    }
                    int read_on = 0;
                    int told = 0;
                    for (int take = 1;; ++take) {
                        SCOPED_TRACE(testing::Message()
                                     << name_of(kind) << ", " << name_of(reader)
                                     << (short_looks ? ", short looks" : "") << ", \"" << race.text
                                     << "\", at take " << take);
                        const DescriptorSource source{kind, race.text};
                        start_faults(kind, source.descriptor(),
                                     std::vector<Fault>(short_looks ? 200 : 0, Fault::short_call));
                        TestInput input{source.descriptor(), kind, faulty_calls()};
                        another_reader(take, race.taken);
                        Reads ours = read_with(input, reader);
                        if (takes_made() < take) {
                            EXPECT_GT(take, short_looks ? 3 : 1) << "too few takes to try";
                            break;
                        }
                        ours.rest = read_to_end(source.descriptor());
                        std::string without_the_bytes{race.text};
                        without_the_bytes.erase(raced_take().stream_at, race.taken);
                        const Reads model = model_reads(without_the_bytes);
                        if (ours.error_number == 0) {
                            expect_same_reads(ours, model);
                            EXPECT_EQ(ours.rest, model.rest);
                            ++read_on;
                            continue;
                        }
                        ++told;
                        EXPECT_EQ(ours.error_number, EBUSY);
                        EXPECT_TRUE(without_the_bytes.ends_with(ours.rest)) << "bytes read twice";
                        EXPECT_LE(without_the_bytes.size() - ours.rest.size(),
                                  raced_take().stream_at + raced_take().asked)
                            << "taken after the take that raced";
                        if (reader == Reader::told_the_reads) {
                            expect_same_reads(ours, model);
                            EXPECT_GT(raced_take().stream_at + raced_take().asked,
                                      without_the_bytes.size() - model.rest.size())
                                << "told where the reads could read on";
                        }
                    }
                    if (reader == Reader::told_the_reads && race.text == text) {
                        EXPECT_TRUE(short_looks ? read_on > 0 : told > 0);
                    }
                }
            }
        }
    }
}

// Another reader takes all that the stream holds between the look and the
// take, and the writer is gone: the input finds the end, without spinning
// and without waiting.
TEST(InputFault, AnotherReaderTakingAllLeavesTheEnd) {
    for (const InputKind kind : {InputKind::pipe, InputKind::stream_socket}) {
        for (const Reader reader : both_readers) {
            SCOPED_TRACE(testing::Message() << name_of(kind) << ", " << name_of(reader));
            const DescriptorSource source{kind, text};
            start_faults(kind, source.descriptor(), {});
            TestInput input{source.descriptor(), kind, faulty_calls()};
            another_reader(1, all_it_holds);
            Reads ours = read_with(input, reader);
            ours.rest = read_to_end(source.descriptor());
            EXPECT_EQ(ours.rest, "");
            if (reader == Reader::told_the_reads) {
                expect_same_reads(ours, model_reads(""));
                EXPECT_EQ(ours.error_number, 0);
            } else {
                EXPECT_EQ(ours.error_number, EBUSY);
            }
        }
    }
}

// Another reader takes some of what the input looked at, so that the take
// comes back short, and the take that would go on fails with an error of
// its own, as a TCP reset fails it: the input ends at the failure, told,
// and no read is made of the bytes that the short take got.
TEST(InputFault, TakeThatFailsAfterAShortTakeEndsTheInputWithNothingRead) {
    constexpr std::string_view all_needed = "1 2 3 4 5 6 7 8 9 10 11 12";
    for (const InputKind kind : {InputKind::pipe, InputKind::stream_socket}) {
        SCOPED_TRACE(name_of(kind));
        const DescriptorSource source{kind, all_needed};
        // The look; the take, short; the take of the rest, which fails.
        start_faults(kind, source.descriptor(), {Fault::none, Fault::none, Fault::failure});
        another_reader(1, 2);
        TestInput input{source.descriptor(), kind, faulty_calls()};
        const Reads ours = read_with(input, Reader::told_the_reads);
        EXPECT_EQ(takes_made(), 2);
        expect_same_reads(ours, model_reads(""));
        EXPECT_EQ(ours.error_number, EIO);
    }
}

// Another reader empties the stream between the look and the take while
// its writer is still there, and the writer writes more later: the take
// finds the stream empty at once, without waiting for the writer, and the
// input looks again. A reader told its reads reads what the writer wrote
// next, and loses nothing.
TEST(InputFault, AnotherReaderEmptyingAStreamStillWrittenLosesNothing) {
    for (const InputKind kind : {InputKind::pipe, InputKind::stream_socket}) {
        SCOPED_TRACE(name_of(kind));
        ConnectedEnds stream{tested(kind).holder};
        write_all(stream.write_end(), "31 32 33 ");
        start_faults(kind, stream.read_end(), {});
        TestInput input{stream.read_end(), kind, faulty_calls()};
        another_reader_with_writer(1, all_it_holds, stream.hand_on_writer(), ten_and_more);
        Reads ours = read_with(input, Reader::told_the_reads);
        writer_finishes();
        ours.rest = read_to_end(stream.read_end());
        const Reads model = model_reads(ten_and_more);
        expect_same_reads(ours, model);
        EXPECT_EQ(ours.rest, model.rest);
        EXPECT_EQ(ours.error_number, 0);
        EXPECT_FALSE(a_take_waited());
    }
}

void ignore_signal(int /*signal*/) {}

// A take from a pipe moves what the pipe holds at once: one that another
// reader emptied while its writer is still there gives nothing, rather
// than wait for bytes that the reads may not need. A take that waited
// would wait for good here; an alarm ends its wait.
TEST(InputFault, TakeFromAnEmptiedPipeNeverWaits) {
    const ConnectedEnds stream{Holder::pipe};
    const ConnectedEnds own_pipe{Holder::pipe};
    struct sigaction on_alarm {};
    on_alarm.sa_handler = ignore_signal;  // no SA_RESTART: the wait ends with EINTR
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGALRM, &on_alarm, &before), 0);
    ::alarm(10);
    const ssize_t taken =
        console::system_calls().splice(stream.read_end(), own_pipe.write_end(), 16);
    const int why = errno;
    ::alarm(0);
    static_cast<void>(::sigaction(SIGALRM, &before, nullptr));
    EXPECT_EQ(taken, -1);
    EXPECT_EQ(why, EAGAIN);
}

}  // namespace
