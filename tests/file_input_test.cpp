// A file is read ahead and its offset set back over what was not used,
// with O_DIRECT too, and a file that cannot seek tells its loss.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "child_process.hpp"
#include "descriptor_sources.hpp"
#include "descriptor_text.hpp"
#include "faulty_calls.hpp"
#include "next_reader.hpp"
#include "one_call_replaced.hpp"
#include "posix/descriptor_input_room.hpp"
#include "programs.hpp"
#include "same_reads.hpp"
#include "test_file_system.hpp"
#include "test_streams.hpp"
#include "test_texts.hpp"
#include "whole_reads.hpp"

namespace {

using namespace std::string_view_literals;
using console::InputKind;

// Longer than the offsets that the tests set.
constexpr std::string_view file_text = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15";

// A file of the text, opened for direct input, and for writing beside it;
// its descriptors are -1 where the file system cannot make or open it so.
class DirectFile {
  public:
    DirectFile() {
        const std::string path = "ranks-direct-input";
        writing = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (writing >= 0) {
            write_all(writing, file_text);
            reading = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
            static_cast<void>(::unlink(path.c_str()));
        }
    }
    DirectFile(const DirectFile&) = delete;
    DirectFile& operator=(const DirectFile&) = delete;
    DirectFile(DirectFile&&) = delete;
    DirectFile& operator=(DirectFile&&) = delete;
    ~DirectFile() {
        for (const int descriptor : {reading, writing}) {
            if (descriptor >= 0) {
                static_cast<void>(::close(descriptor));
            }
        }
    }

    int writing = -1;
    int reading = -1;
};

// A file is read a window per call, however much white space stands
// before its numbers. The calls are counted, not timed: a read of a byte
// per call makes a few MiB of blank lines take seconds.
TEST(FileInput, FileIsReadAWindowPerCall) {
    constexpr std::size_t windows = 8;
    const std::string text =
        std::string(windows * console::Input::look_capacity, ' ') + "1 2 3 4 5 6 7 8 9 10 11 12 x";
    const DescriptorSource source{InputKind::file, text};
    start_faults(InputKind::file, source.descriptor(), {});
    TestInput input{source.descriptor(), console::placement_of(source.descriptor()),
                    faulty_calls()};
    const Reads ours = read_with(input, true);
    expect_same_reads(ours, model_reads(text));
    // A read for each window and one for the last part, and a seek back.
    EXPECT_LE(calls_made(), static_cast<int>(windows) + 2);
}

// A file opened with O_DIRECT is read from the start of the block that
// holds its offset. A read that fails there ends the input, told, with no
// later read, and leaves the offset where it stood for whoever reads next.
TEST(FileInput, FailedDirectReadLeavesTheOffsetWhereItStood) {
    const DirectFile file;
    if (file.reading < 0) {
        GTEST_SKIP() << "this file system does not open files for direct input";
    }
    constexpr off_t where_it_stood = 3;
    EXPECT_EQ(::lseek(file.reading, where_it_stood, SEEK_SET), where_it_stood);
    {
        // The plain read is refused as a direct read of unaligned storage
        // is; the offset is asked and set to its block's start; the read
        // from there fails.
        start_faults(InputKind::file, file.reading,
                     {Fault::invalid, Fault::none, Fault::none, Fault::failure});
        TestInput input{file.reading, InputKind::file, faulty_calls()};
        const Reads ours = read_with(input);
        expect_same_reads(ours, model_reads(""));
        EXPECT_EQ(ours.error_number, EIO);
    }
    EXPECT_EQ(::lseek(file.reading, 0, SEEK_CUR), where_it_stood);
}

// A direct read that finds the file cut short of where the offset stood,
// as when another process truncated it after the plain read was refused,
// finds the end there, and leaves the offset where it stood.
TEST(FileInput, DirectReadOfAFileCutShortLeavesTheOffsetWhereItStood) {
    const DirectFile file;
    if (file.reading < 0) {
        GTEST_SKIP() << "this file system does not open files for direct input";
    }
    constexpr off_t where_it_stood = 30;
    EXPECT_EQ(::lseek(file.reading, where_it_stood, SEEK_SET), where_it_stood);
    EXPECT_EQ(::ftruncate(file.writing, 10), 0);
    {
        start_faults(InputKind::file, file.reading, {Fault::invalid});
        TestInput input{file.reading, InputKind::file, faulty_calls()};
        const Reads ours = read_with(input);
        expect_same_reads(ours, model_reads(""));
        EXPECT_EQ(ours.error_number, 0);
    }
    EXPECT_EQ(::lseek(file.reading, 0, SEEK_CUR), where_it_stood);
}

// A file opened with O_DIRECT whose lseek a sandbox refuses is of unknown
// kind: read a byte at a time, whose read direct input refuses, and that is
// told as it is, with the offset where it stood.
TEST(FileInput, DirectFileThatCannotSeekIsOfUnknownKind) {
    const DirectFile file;
    if (file.reading < 0) {
        GTEST_SKIP() << "this file system does not open files for direct input";
    }
    const console::SystemCalls calls = with_call_replaced(
        console::system_calls(), &console::SystemCalls::lseek, [](int, off_t, int) -> off_t {
            errno = EPERM;
            return -1;
        });
    console::Placement placement = console::placement_of(file.reading, calls);
    EXPECT_EQ(placement.kind, InputKind::unknown);
    EXPECT_EQ(placement.cannot_leave_because, EPERM);
    {
        TestInput input{file.reading, std::move(placement), calls};
        const Reads ours = read_with(input);
        expect_same_reads(ours, model_reads(""));
        EXPECT_EQ(ours.error_number, EINVAL);
    }
    EXPECT_EQ(::lseek(file.reading, 0, SEEK_CUR), 0);
}
class FileInputInTurn : public ProgramsInTurn {};
INSTANTIATE_TEST_SUITE_P(Programs, FileInputInTurn, each_program(), name_of_program);

// The offset is set before the first write, so a program killed while it
// writes still leaves the next reader at the eleventh number.
TEST_P(FileInputInTurn, ProgramKilledWhileWritingLeavesTheRestOfAFile) {
    const std::string numbers_to_25 = numbers(1, 25, " ");
    MemoryStream file{numbers_to_25};
    ConnectedEnds output{Holder::pipe};
    output.close_read_end();
    const Outcome killed = run(
        command(program()), "",
        {.input = Stream::from(fileno(file.get())), .output = Stream::from(output.write_end())});
    EXPECT_EQ(killed.signal(), SIGPIPE);
    EXPECT_EQ(run_on(fileno(file.get())), "20\n19\n18\n");
}

// A file larger than 2 GiB, sparse, with the numbers at its start and near
// its end: read as any file, on every architecture, and left right after
// the tenth number.
TEST_P(FileInputInTurn, FileLargerThanTwoGiBIsReadAndLeftAfterTheTenthNumber) {
    constexpr off_t size = off_t{3} << 30;
    const std::string text = numbers(1, 13, " ");
    const std::string path = "ranks-large-file";
    // The file's one descriptor, as the read end of ends closed with them.
    const ConnectedEnds owned{
        {::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600), -1}};
    const int file = owned.read_end();
    ASSERT_GE(file, 0) << std::strerror(errno);
    static_cast<void>(::unlink(path.c_str()));
    if (::ftruncate(file, size) != 0) {
        GTEST_SKIP() << "this file system makes no sparse file of 3 GiB: " << std::strerror(errno);
    }
    for (const off_t start : {off_t{0}, size - 100}) {
        SCOPED_TRACE(start);
        ASSERT_EQ(::pwrite(file, text.data(), text.size(), start),
                  static_cast<ssize_t>(text.size()));
        ASSERT_EQ(::lseek(file, start, SEEK_SET), start);
        EXPECT_EQ(run_on(file), "10\n9\n8\n");
        EXPECT_EQ(::lseek(file, 0, SEEK_CUR), start + 20);
    }
}

// A FUSE file opened not to seek cannot be set back: it is read a byte at a
// time, and the byte after the tenth number, lost, is told.
TEST_P(FileInputInTurn, FileThatCannotSeekTellsItsLoss) {
    const TestFileSystem mount{FileSystemKind::non_seekable, numbers(1, 30, " ")};
    if (!mount.available()) {
        if (TestFileSystem::required()) {
            FAIL() << "RANKS_REQUIRE_FUSE is set, and " << mount.why();
        }
        GTEST_SKIP() << "no FUSE here: " << mount.why();
    }
    const std::string path = mount.folder() + "/text";
    // No assertion between the open and the close, which cppcheck takes for a leak.
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(file, 0) << std::strerror(errno);
    EXPECT_LT(::lseek(file, 0, SEEK_CUR), 0) << "the file seeks";
    for (const std::string_view report : {"10\n9\n8\n"sv, "20\n19\n18\n"sv}) {
        const Outcome outcome = run(command(program()), "", {.input = Stream::from(file)});
        EXPECT_EQ(outcome.output, report);
        EXPECT_EQ(outcome.error, read_error_line(program(), ESPIPE));
        EXPECT_EQ(outcome.exit_status(), 1);
    }
    EXPECT_EQ(read_to_end(file), numbers(21, 30, " "));
    static_cast<void>(::close(file));
}

// Numbers for direct input, after so many blanks: more than one block, and
// one window, in whole sectors of any size up to 4096 bytes.
[[nodiscard]] std::string numbers_in_whole_sectors(std::size_t blanks = 0) {
    std::string text = std::string(blanks, ' ') + numbers(1, 1500, " ");
    text.resize((text.size() / 4096 + 1) * 4096, ' ');
    return text;
}

// A file opened with O_DIRECT is read in whole aligned blocks, and the next
// reader, which starts where the last one left off, anywhere in a block,
// reads on from there.
TEST_P(FileInputInTurn, FileOpenedForDirectInputLeavesTheRest) {
    const std::string path = "ranks-direct-" + std::string{program().name};
    write_file(path, numbers_in_whole_sectors());
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
    static_cast<void>(::unlink(path.c_str()));
    if (file < 0) {
        GTEST_SKIP() << "this file system does not open files for direct input";
    }
    for (const std::string_view report : {"10\n9\n8\n"sv, "20\n19\n18\n"sv}) {
        EXPECT_EQ(run_on(file), report);
    }
    EXPECT_EQ(::lseek(file, 0, SEEK_CUR), static_cast<off_t>(numbers(1, 20, " ").size() - 1));
    static_cast<void>(::close(file));
}

// A loop device with sectors of 4096 bytes over a file, for as long as it
// lives; its path is empty where none can be set up (no losetup, no loop
// devices, not allowed), and a test that needs one skips.
class LoopDevice {
  public:
    explicit LoopDevice(const std::string& backing_file) {
        ConnectedEnds printed{Holder::pipe};
        const pid_t child =
            spawn({{losetup, "--find", "--show", "--sector-size", "4096", backing_file},
                   Stream::opened("/dev/null", O_RDONLY),
                   Stream::from(printed.write_end()),
                   Stream::opened("/dev/null", O_WRONLY)});
        printed.close_write_end();
        const std::string shown = read_to_end(printed.read_end());
        const int status = wait_for(child);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && shown.ends_with('\n')) {
            path_ = shown.substr(0, shown.size() - 1);
        }
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;
    LoopDevice(LoopDevice&&) = delete;
    LoopDevice& operator=(LoopDevice&&) = delete;
    ~LoopDevice() {
        if (!path_.empty()) {
            static_cast<void>(wait_for(spawn({{losetup, "--detach", path_},
                                              Stream::opened("/dev/null", O_RDONLY),
                                              Stream::opened("/dev/null", O_WRONLY),
                                              Stream::opened("/dev/null", O_WRONLY)})));
        }
    }

    [[nodiscard]] const std::string& path() const noexcept { return path_; }

  private:
    static constexpr const char* losetup = "/sbin/losetup";

    std::string path_;
};

// A device of 4096-byte sectors takes direct reads only into storage and
// from offsets aligned to 4096 bytes: read there as a file is. The second
// reader starts past the first sector, where a smaller alignment would
// not do.
TEST_P(FileInputInTurn, DeviceOfLargeSectorsOpenedForDirectInputLeavesTheRest) {
    const std::string backing_file = "ranks-sectors-" + std::string{program().name};
    constexpr std::size_t blanks = 5000;
    write_file(backing_file, numbers_in_whole_sectors(blanks));
    const LoopDevice device{backing_file};
    static_cast<void>(::unlink(backing_file.c_str()));
    if (device.path().empty()) {
        GTEST_SKIP() << "no loop device can be set up here";
    }
    const int input = ::open(device.path().c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
    if (input < 0) {
        GTEST_SKIP() << "the loop device cannot be opened for direct input";
    }
    for (const std::string_view report : {"10\n9\n8\n"sv, "20\n19\n18\n"sv}) {
        EXPECT_EQ(run_on(input), report);
    }
    EXPECT_EQ(::lseek(input, 0, SEEK_CUR),
              static_cast<off_t>(blanks + numbers(1, 20, " ").size() - 1));
    static_cast<void>(::close(input));
}

}  // namespace
