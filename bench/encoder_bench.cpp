// Encoding and decoding throughput on a message of a million symbols with a 20-symbol key.
#include "encoder/core/alphabet.h"
#include "encoder/core/coding.h"
#include "encoder/core/plain_coding.h"

#include <benchmark/benchmark.h>
#include <random>
#include <string>

namespace {

// Runs the table-driven coding in both directions, and the plain encoding beside it, over seeded
// random text, so every run gets the same input. The benchmarks differ only in the text and the
// coding function they pass to a shared timing loop, except the plain one, which has its own loop
// because its function takes no square. Texts, key and square are made before the loop and stay
// out of the measured time.
constexpr std::size_t MessageLength = 1'000'000;

std::string alphabetText(std::size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    // The distribution includes both ends, hence the minus one to stay inside Alphabet.
    std::uniform_int_distribution<std::size_t> pick(0, encoder::Alphabet.size() - 1);
    std::string text(length, ' ');
    for (char &symbol : text)
        symbol = encoder::Alphabet[pick(random)];
    return text;
}

// Capitals, digits and punctuation mixed in, so that lowering and the symbols outside the Alphabet take part.
std::string mixedText(std::size_t length, unsigned seed)
{
    std::string text = alphabetText(length, seed);
    std::mt19937 random(seed + 1);
    // Steps of 1 to 7, 4 on average, alter about a quarter of the symbols.
    for (std::size_t i = 0; i < length; i += 1 + random() % 7) {
        // Plain char may be signed, and the comparison with 0xE0 needs the value as 0 to 255.
        const auto byte = static_cast<unsigned char>(text[i]);
        // For example, 0xE5 becomes 0xC5; a lower byte becomes a comma at index 9 and a 7 at index
        // 10.
        text[i] = byte >= 0xE0 ? static_cast<char>(byte - 0x20) : (i % 3 == 0 ? ',' : '7');
    }
    return text;
}

template <std::string (*Code)(std::string_view, std::string_view, const encoder::AlphabetSquare &)>
void codeMessage(benchmark::State &state, const std::string &text)
{
    encoder::BuildAlphabetSquare();
    const std::string key = alphabetText(20, 42);
    for (auto _ : state) {
        std::string result = Code(text, key, encoder::alphabetSquare());
        benchmark::DoNotOptimize(result.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_EncodeMessage(benchmark::State &state)
{
    codeMessage<encoder::EncodeMessage>(state, alphabetText(MessageLength, 1));
}

void BM_DecodeMessage(benchmark::State &state)
{
    codeMessage<encoder::DecodeMessage>(state, alphabetText(MessageLength, 2));
}

// The plain form, a position at a time, that the table-driven coding is held equal to.
void BM_PlainEncodeMessage(benchmark::State &state)
{
    // The seeds match those of BM_EncodeMessage, so both encode the same message with the same
    // key.
    const std::string text = alphabetText(MessageLength, 1);
    const std::string key = alphabetText(20, 42);
    for (auto _ : state) {
        std::string result = encoder::plain::encodeMessage(text, key);
        benchmark::DoNotOptimize(result.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_EncodeMixedMessage(benchmark::State &state)
{
    codeMessage<encoder::EncodeMessage>(state, mixedText(MessageLength, 3));
}

void BM_DecodeMixedMessage(benchmark::State &state)
{
    codeMessage<encoder::DecodeMessage>(state, mixedText(MessageLength, 4));
}

} // namespace

BENCHMARK(BM_EncodeMessage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainEncodeMessage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMessage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeMixedMessage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMixedMessage)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
