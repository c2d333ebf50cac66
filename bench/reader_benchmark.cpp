// The reader on standard input's path, the descriptor input, from a file and
// through a pipe: leaving what it does not use for the next reader (a pipe
// looked at through tee, and taken as used or, by a reader told how many
// reads it makes, before it is used; a file read ahead and the offset set
// back) against reading the same stream freely ahead, which leaves
// nothing; and the C library's fscanf("%d") on the same file. Data sets: ten
// numbers, a million numbers, 100 MB of digits (one number) and 100 MB of
// white space. Throughput is reported in bytes per second.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "console/reader.hpp"
#include "posix/descriptor_input_room.hpp"

namespace {

constexpr std::size_t hundred_megabytes = std::size_t{100} * 1000 * 1000;

std::string numbers(std::size_t count) {
    std::mt19937 random{7};  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same data every run
    std::uniform_int_distribution<int> value(-1000000000, 1000000000);
    std::string text;
    for (std::size_t index = 0; index < count; ++index) {
        text += std::to_string(value(random));
        text += index % 10 == 9 ? '\n' : ' ';
    }
    return text;
}

const std::string& data_set(int which) {
    static const std::string ten = numbers(10);
    static const std::string million = numbers(1000000);
    static const std::string digits = std::string(hundred_megabytes, '7');
    static const std::string blanks = std::string(hundred_megabytes, ' ');
    switch (which) {
        case 0:
            return ten;
        case 1:
            return million;
        case 2:
            return digits;
        default:
            return blanks;
    }
}

void require(bool property) {
    if (!property) {
        std::abort();
    }
}

void write_all(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        require(count > 0);
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

// The data set as a file, written once; its path.
const char* file_of(int which) {
    static const char* const paths[] = {"/tmp/ranks-bench-0", "/tmp/ranks-bench-1",
                                        "/tmp/ranks-bench-2", "/tmp/ranks-bench-3"};
    static bool written[4] = {};
    const auto index = static_cast<std::size_t>(which);
    if (!written[index]) {
        const int file = ::open(paths[index], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        require(file >= 0);
        write_all(file, data_set(which));
        require(::close(file) == 0);
        written[index] = true;
    }
    return paths[index];
}

// How the reads leave the rest: range(1) of each benchmark.
enum Leaving : std::int64_t {
    reading_freely = 0,
    taken_as_used = 1,
    // Told how many reads it makes, as the programs' readers are: one per
    // number, and every look is run over to find where the reads end.
    taken_before_use = 2,
};

[[nodiscard]] std::size_t numbers_in(int which) {
    constexpr std::array<std::size_t, 4> counts{10, 1000000, 1, 0};
    return counts[static_cast<std::size_t>(which)];
}

// A descriptor read a window at a time, ahead of the reads, leaving nothing:
// the reader's cost where no one reads the stream next.
class ReadFreely final : public console::Input {
  public:
    explicit ReadFreely(int descriptor) noexcept : descriptor_{descriptor} {}

  private:
    [[nodiscard]] std::span<const unsigned char> look() noexcept override {
        const ssize_t count = ::read(descriptor_, window_.data(), window_.size());
        return std::span<const unsigned char>{window_}.first(
            static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
    }
    void leave(std::size_t /*used*/, std::size_t /*unused*/) noexcept override {}

    int descriptor_;
    std::array<unsigned char, look_capacity> window_{};
};

void read_through(console::Input& input, std::int64_t leaving, int which) {
    std::optional<console::ValueReader> reader;
    if (leaving == taken_before_use) {
        reader.emplace(input, numbers_in(which));
    } else {
        reader.emplace(input);
    }
    console::Value value = 0;
    while (reader->read(value) == console::ReadResult::stored) {
        benchmark::DoNotOptimize(value);
    }
    reader->leave_rest();
}

// The descriptor, of this kind, read freely or leaving the rest.
void read_all(int descriptor, console::InputKind kind, std::int64_t leaving, int which) {
    if (leaving == reading_freely) {
        ReadFreely input{descriptor};
        read_through(input, leaving, which);
        return;
    }
    static std::array<unsigned char, console::Input::storage_size> storage;
    console::DescriptorInputRoom input{descriptor, {kind}, storage};
    read_through(input, leaving, which);
}

// range(0): the data set; range(1): 1 to leave the rest, 0 to read freely,
// in whole windows.
void from_a_file(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const char* path = file_of(which);
    for (auto _ : state) {
        const int file = ::open(path, O_RDONLY | O_CLOEXEC);
        require(file >= 0);
        read_all(file, console::InputKind::file, state.range(1), which);
        static_cast<void>(::close(file));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(data_set(which).size()));
}

// A thread writes the data set into the pipe as fast as it is read.
// range(1): a Leaving.
void through_a_pipe(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const std::string& text = data_set(which);
    for (auto _ : state) {
        int ends[2] = {-1, -1};
        require(::pipe2(ends, O_CLOEXEC) == 0);
        std::thread writer{[&text, write_end = ends[1]] {
            write_all(write_end, text);
            static_cast<void>(::close(write_end));
        }};
        read_all(ends[0], console::InputKind::pipe, state.range(1), which);
        // Whatever the reads left, so that the writer can finish.
        char rest[4096];
        while (::read(ends[0], rest, sizeof rest) > 0) {
        }
        writer.join();
        static_cast<void>(::close(ends[0]));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

void library_fscanf(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const char* path = file_of(which);
    for (auto _ : state) {
        std::FILE* stream = std::fopen(path, "r");
        require(stream != nullptr);
        int value = 0;
        // The C library is what the reader is measured against.
        while (std::fscanf(stream, "%d", &value) == 1) {  // NOLINT(cert-err34-c)
            benchmark::DoNotOptimize(value);
        }
        static_cast<void>(std::fclose(stream));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(data_set(which).size()));
}

void every_set(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"set", "leave"})->Unit(benchmark::kMillisecond);
    for (int which = 0; which <= 3; ++which) {
        benchmark->Args({which, 1})->Args({which, 0});
    }
}

void numbers_and_digits(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"set", "leave"})->Unit(benchmark::kMillisecond);
    for (int which = 1; which <= 2; ++which) {
        benchmark->Args({which, taken_before_use})
            ->Args({which, taken_as_used})
            ->Args({which, reading_freely});
    }
}

BENCHMARK(from_a_file)->Apply(every_set);
BENCHMARK(through_a_pipe)->Apply(numbers_and_digits)->UseRealTime();
BENCHMARK(library_fscanf)
    ->ArgNames({"set", "leave"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
