// The line cipher: EncryptLines and DecryptLines on whole areas give what EncryptLine and DecryptLine give line by
// line, both follow the cipher's step, and each direction undoes the other, for any bytes and any key.

#include "fuzz/fuzz_check.h"
#include "tovrin/core/line_cipher.h"
#include "tovrin/core/line_cipher_batch.h"
#include "tovrin/core/plain_line_cipher.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string describe(const std::vector<std::string> &lines, std::size_t index, std::uint16_t key)
{
    return "line " + std::to_string(index) + " of " + std::to_string(lines.size()) + " (" +
           std::to_string(lines[index].size()) + " bytes, key " + std::to_string(key) + ") " +
           fuzz::quoted(lines[index]);
}

// The batch form's result must equal `expected` line for line; a message names the given line that differs.
void checkLines(const std::vector<std::string> &given, const std::vector<std::string> &result,
                const std::vector<std::string> &expected, std::uint16_t key, const char *what)
{
    for (std::size_t i = 0; i < given.size(); ++i) {
        if (result[i] != expected[i])
            fuzz::fail(std::string(what) + " differs on " + describe(given, i, key) + ": gave " +
                       fuzz::quoted(result[i]) + ", expected " + fuzz::quoted(expected[i]));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const auto key = provider.ConsumeIntegral<std::uint16_t>();
    // The line list may be repeated, so that short inputs still fill many groups of lines and the windows in
    // which lines of mixed lengths are sorted. Most inputs take it once, which keeps runs quick.
    const auto repeat = provider.ConsumeIntegral<std::uint8_t>();
    std::size_t copies = repeat < 192 ? 1 : repeat - 190u;
    std::vector<std::string> pattern;
    while (provider.remaining_bytes() > 0)
        pattern.push_back(provider.ConsumeRandomLengthString());
    constexpr std::size_t kMostLines = 2048; // a few windows: more would only slow each run down
    copies = std::max<std::size_t>(1, std::min(copies, kMostLines / std::max<std::size_t>(1, pattern.size())));

    // Each line checked alone once, however often it is repeated.
    std::vector<std::string> patternEncrypted;
    std::vector<std::string> patternDecrypted;
    for (const std::string &line : pattern) {
        patternEncrypted.push_back(tovrin::EncryptLine(line, key));
        patternDecrypted.push_back(tovrin::DecryptLine(line, key));
        if (patternEncrypted.back() != tovrin::plain::encryptLine(line, key))
            fuzz::fail("EncryptLine does not follow the cipher's step on " + fuzz::quoted(line));
        if (patternDecrypted.back() != tovrin::plain::decryptLine(line, key))
            fuzz::fail("DecryptLine does not follow the cipher's step on " + fuzz::quoted(line));
        if (tovrin::DecryptLine(patternEncrypted.back(), key) != line)
            fuzz::fail("DecryptLine does not undo EncryptLine on " + fuzz::quoted(line));
        if (tovrin::EncryptLine(patternDecrypted.back(), key) != line)
            fuzz::fail("EncryptLine does not undo DecryptLine on " + fuzz::quoted(line));
    }

    // Each line in a buffer of its own length, so that AddressSanitizer sees any access past a line's end.
    std::vector<std::string> lines;
    std::vector<std::string> encrypted;
    std::vector<std::string> decrypted;
    for (std::size_t copy = 0; copy < copies; ++copy) {
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            lines.emplace_back(pattern[i].data(), pattern[i].size());
            encrypted.push_back(patternEncrypted[i]);
            decrypted.push_back(patternDecrypted[i]);
        }
    }

    std::vector<std::string> area = lines;
    tovrin::EncryptLines(area, key);
    checkLines(lines, area, encrypted, key, "EncryptLines");
    tovrin::DecryptLines(area, key);
    checkLines(lines, area, lines, key, "DecryptLines after EncryptLines");

    tovrin::DecryptLines(area, key);
    checkLines(lines, area, decrypted, key, "DecryptLines");
    tovrin::EncryptLines(area, key);
    checkLines(lines, area, lines, key, "EncryptLines after DecryptLines");
    return 0;
}
