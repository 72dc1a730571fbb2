#pragma once

#include "tovrin/cli/find_key/single_byte_search.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tovrin {

// Tells, in an old file's enciphered text, a CR LF pair that is two bytes of its line from a line break. The line
// cipher tells which: from a line's 17th byte on, the key stream depends only on the enciphered bytes before it,
// so a line read whole deciphers whole, and the bytes after a CR LF read as prose either as the start of a new line
// or as the rest of the line before it. The pair joins its line where that reads more plausibly by far. Safe to
// use from several threads at once.
class CrLfJudge
{
public:
    // Throws std::invalid_argument without a model.
    CrLfJudge(std::uint16_t key, std::vector<TextModel> models);

    // Whether the CR LF at `at` of `text` joins the line before it, the cipher's state before it being `state` and
    // its line `lineLength` bytes long so far. `text` holds the pair and at least kLookahead bytes from it on, or
    // else all of the text up to its end, which `textEnds` then says.
    bool joins(std::string_view text, std::size_t at, bool textEnds, std::uint16_t state, std::size_t lineLength) const;

    // The bytes after a CR LF that tell a line break from a pair inside a line: those whose key stream differs
    // between the two, which are the first 16 of the next line.
    static constexpr std::size_t kTelling = 16;
    // What a pair is judged by: itself, its telling bytes, and one more (whether a CR among them starts a CR LF).
    static constexpr std::size_t kLookahead = 2 + kTelling + 1;
    // How much more plausible than a line break, in bits, a CR LF pair inside a line must read. The two
    // deciphered bytes of the pair already pay for how rare such a pair is; the margin makes up for how far one
    // line's few bytes can stray from prose as the models know it. Tried on licence texts under thousands of keys:
    // lower margins join true line breaks, higher ones miss pairs late in their line.
    static constexpr double kJoinMargin = 8;
    // What a line break costs, in bits, where it leaves a line of 1 to kShortLine bytes before the next CR LF: a
    // line that short is rare in prose, but an old file holds some (a line cut at an early zero byte). Without it a
    // pair a few bytes before its line's end, whose few bytes after it cannot make up the margin, splits its line.
    // Tried on prose under thousands of keys: from 16 bits on, the first true line breaks before such lines join.
    static constexpr std::size_t kShortLine = 8;
    static constexpr double kShortLineCost = 14;

private:
    double bestScore(std::string_view bytes, std::uint16_t state, std::size_t position) const;

    const std::uint16_t m_key;
    const std::vector<TextModel> m_models;
};

} // namespace tovrin
