// The stored form of texts: writing 200,000 lines of 80 bytes, and reading them back, for plain lines (stored as
// they are) and enciphered ones (which take a trailer), beside a plain copy of the same bytes.

#include "tovrin/core/line_cipher.h"
#include "tovrin/core/stored_text/stored_text_reader.h"
#include "tovrin/core/stored_text/stored_text_writer.h"

#include <benchmark/benchmark.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kLines = 200'000;
constexpr std::size_t kLineSize = 78; // and CR LF: 80 bytes a line

std::vector<std::string> plainLines()
{
    static const std::string characters = "etaoinshrdlucmfwypvbgkjqxz     ,.ETAOINSHRDLU";
    std::mt19937 random(1);
    std::vector<std::string> lines(kLines);
    for (std::string &line : lines) {
        line.resize(kLineSize);
        for (char &c : line)
            c = characters[random() % characters.size()];
    }
    return lines;
}

std::vector<std::string> lines(bool enciphered)
{
    std::vector<std::string> result = plainLines();
    if (enciphered) {
        for (std::string &line : result)
            line = tovrin::EncryptLine(line, 12345);
    }
    return result;
}

std::string storedFile(const std::vector<std::string> &pieces)
{
    tovrin::StoredFileBuilder builder;
    builder.reserve(pieces.size() * (kLineSize + 2)); // as the window's Save does
    for (const std::string &piece : pieces)
        builder.addPiece(piece);
    builder.addPiece("");
    return builder.finish();
}

void setBytesProcessed(benchmark::State &state, std::size_t bytesPerIteration)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytesPerIteration));
}

// Arg 1: enciphered lines, with a trailer; 0: plain lines.
void BM_WriteStoredText(benchmark::State &state)
{
    const std::vector<std::string> pieces = lines(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(storedFile(pieces));
    setBytesProcessed(state, kLines * (kLineSize + 2));
}

void BM_ReadStoredText(benchmark::State &state)
{
    const std::string file = storedFile(lines(state.range(0) != 0));
    std::vector<tovrin::TextSegment> segments;
    for (auto _ : state) {
        tovrin::MemoryBytes bytes(file);
        tovrin::StoredTextReader reader(bytes, tovrin::examineStoredFile(bytes));
        std::size_t count = 0;
        while (reader.read(segments)) {
            count += segments.size();
            segments.clear();
        }
        benchmark::DoNotOptimize(count);
    }
    setBytesProcessed(state, kLines * (kLineSize + 2));
}

// What any reading or writing of the bytes costs at least: one copy of them.
void BM_CopyOfTheBytes(benchmark::State &state)
{
    const std::string file = storedFile(plainLines());
    std::string copy(file.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), file.data(), file.size());
        benchmark::DoNotOptimize(copy.data());
    }
    setBytesProcessed(state, file.size());
}

BENCHMARK(BM_WriteStoredText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStoredText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyOfTheBytes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
