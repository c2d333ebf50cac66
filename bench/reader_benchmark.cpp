// The reader against the C library's fscanf("%d") on the same bytes in
// memory: ten numbers, a million numbers, 100 MB of digits (one number) and
// 100 MB of white space. Throughput is reported in bytes per second.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "console/reader.hpp"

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

std::FILE* open_memory(const std::string& text) {
    std::FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (stream == nullptr) {
        std::abort();
    }
    return stream;
}

void reader(benchmark::State& state) {
    const std::string& text = data_set(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::FILE* stream = open_memory(text);
        console::ValueReader input{stream};
        console::Value value = 0;
        while (input.read(value) == console::ReadResult::stored) {
            benchmark::DoNotOptimize(value);
        }
        static_cast<void>(std::fclose(stream));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

void library_fscanf(benchmark::State& state) {
    const std::string& text = data_set(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::FILE* stream = open_memory(text);
        int value = 0;
        // The C library is what the reader is measured against.
        while (std::fscanf(stream, "%d", &value) == 1) {  // NOLINT(cert-err34-c)
            benchmark::DoNotOptimize(value);
        }
        static_cast<void>(std::fclose(stream));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

void data_sets(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("set")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
}

BENCHMARK(reader)->Apply(data_sets);
BENCHMARK(library_fscanf)->Apply(data_sets);

}  // namespace
