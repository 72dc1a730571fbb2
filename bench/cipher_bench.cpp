// The line cipher on single lines of several lengths and on a whole area of 200,000 lines of 80 bytes.

#include "tovrin/core/line_cipher.h"
#include "tovrin/core/line_cipher_batch.h"
#include "tovrin/core/plain_line_cipher.h"

#include <benchmark/benchmark.h>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kKey = 0xB7E1;

std::string randomBytes(std::size_t size, std::mt19937 &random)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(size, '\0');
    for (char &c : bytes) {
        c = static_cast<char>(byte(random));
    }
    return bytes;
}

void setBytesProcessed(benchmark::State &state, std::size_t bytesPerIteration)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytesPerIteration));
}

void BM_EncryptLine(benchmark::State &state)
{
    std::mt19937 random(1);
    const std::string line = randomBytes(static_cast<std::size_t>(state.range(0)), random);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tovrin::EncryptLine(line, kKey));
    }
    setBytesProcessed(state, line.size());
}

void BM_DecryptLine(benchmark::State &state)
{
    std::mt19937 random(2);
    const std::string line = randomBytes(static_cast<std::size_t>(state.range(0)), random);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tovrin::DecryptLine(line, kKey));
    }
    setBytesProcessed(state, line.size());
}

// The plain form, one byte after the other, that the fast forms are held equal to.
void BM_PlainEncryptLine(benchmark::State &state)
{
    std::mt19937 random(1);
    const std::string line = randomBytes(static_cast<std::size_t>(state.range(0)), random);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tovrin::plain::encryptLine(line, kKey));
    }
    setBytesProcessed(state, line.size());
}

void BM_PlainDecryptLine(benchmark::State &state)
{
    std::mt19937 random(2);
    const std::string line = randomBytes(static_cast<std::size_t>(state.range(0)), random);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tovrin::plain::decryptLine(line, kKey));
    }
    setBytesProcessed(state, line.size());
}

BENCHMARK(BM_EncryptLine)->Arg(80)->Arg(4 << 10)->Arg(1 << 20);
BENCHMARK(BM_PlainEncryptLine)->Arg(80)->Arg(1 << 20);
BENCHMARK(BM_PlainDecryptLine)->Arg(80)->Arg(1 << 20);
BENCHMARK(BM_DecryptLine)->Arg(80)->Arg(4 << 10)->Arg(1 << 20);

// A whole area: the same lines enciphered (or deciphered) over and over in place. Each pass gives other bytes,
// which does not matter for the speed of a cipher whose work does not depend on the bytes.
std::vector<std::string> randomArea(std::size_t lineCount, std::size_t lineSize)
{
    std::mt19937 random(3);
    std::vector<std::string> lines;
    lines.reserve(lineCount);
    for (std::size_t i = 0; i < lineCount; ++i) {
        lines.push_back(randomBytes(lineSize, random));
    }
    return lines;
}

constexpr std::size_t kAreaLineSize = 80;

void BM_EncryptLines(benchmark::State &state)
{
    const auto lineCount = static_cast<std::size_t>(state.range(0));
    std::vector<std::string> lines = randomArea(lineCount, kAreaLineSize);
    for (auto _ : state) {
        tovrin::EncryptLines(lines, kKey);
        benchmark::ClobberMemory();
    }
    setBytesProcessed(state, lineCount * kAreaLineSize);
}

void BM_DecryptLines(benchmark::State &state)
{
    const auto lineCount = static_cast<std::size_t>(state.range(0));
    std::vector<std::string> lines = randomArea(lineCount, kAreaLineSize);
    for (auto _ : state) {
        tovrin::DecryptLines(lines, kKey);
        benchmark::ClobberMemory();
    }
    setBytesProcessed(state, lineCount * kAreaLineSize);
}

// An area of mixed line lengths, 0 to 160 bytes (80 on average), in random order: the batch form has to group
// the lines by length.
void BM_EncryptLinesMixedLengths(benchmark::State &state)
{
    std::mt19937 random(4);
    std::uniform_int_distribution<std::size_t> length(0, 2 * kAreaLineSize);
    std::vector<std::string> lines;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < 200'000; ++i) {
        lines.push_back(randomBytes(length(random), random));
        bytes += lines.back().size();
    }
    for (auto _ : state) {
        tovrin::EncryptLines(lines, kKey);
        benchmark::ClobberMemory();
    }
    setBytesProcessed(state, bytes);
}

// The same area one line at a time, for comparison with the batch form.
void BM_EncryptLineEachOfArea(benchmark::State &state)
{
    const auto lineCount = static_cast<std::size_t>(state.range(0));
    std::vector<std::string> lines = randomArea(lineCount, kAreaLineSize);
    for (auto _ : state) {
        for (std::string &line : lines) {
            tovrin::encryptLineInto(line, line.data(), kKey);
        }
        benchmark::ClobberMemory();
    }
    setBytesProcessed(state, lineCount * kAreaLineSize);
}

void BM_DecryptLineEachOfArea(benchmark::State &state)
{
    const auto lineCount = static_cast<std::size_t>(state.range(0));
    std::vector<std::string> lines = randomArea(lineCount, kAreaLineSize);
    for (auto _ : state) {
        for (std::string &line : lines) {
            tovrin::decryptLineInto(line, line.data(), kKey);
        }
        benchmark::ClobberMemory();
    }
    setBytesProcessed(state, lineCount * kAreaLineSize);
}

// 200,000 lines are far more than the caches hold; 2,000 lines (160 KB) show the speed once the bytes are near.
BENCHMARK(BM_EncryptLines)->Arg(200'000)->Arg(2'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecryptLines)->Arg(200'000)->Arg(2'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncryptLinesMixedLengths)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncryptLineEachOfArea)->Arg(200'000)->Arg(2'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecryptLineEachOfArea)->Arg(200'000)->Arg(2'000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
