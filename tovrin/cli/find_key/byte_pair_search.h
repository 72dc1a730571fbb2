#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// How likely each byte is after each other in a text of some language: log2 of its probability at
// [previous * 256 + byte], where the previous byte 256 stands for a line's start. Pairs say far more of a
// text than single bytes do: "qz" is as rare in English as its letters, "th" far more common.
using PairScores = std::vector<float>;
inline constexpr std::size_t kPairRows = 257;
inline constexpr std::size_t kLineStartRow = 256;

// Scores every one of the 65,536 keys on whole lines of an enciphered text by the pairs of bytes each key
// deciphers, under each model. A key reaches only the first 16 bytes of a line (see SingleByteSearch), so only a
// line's first 17 pairs depend on it, the 17th joining the last byte the key reaches to the first it does not;
// the pairs after those are the same for every key and are summed once. Fewer keys than all of them need
// scoring for most of those 17: at byte i the key's part of the state is key * M^i, and the multiplier M is
// even, so byte i depends only on the key's low 16 - i bits. The pair ending at byte i >= 2 thus takes one of
// 2^(17 - i) values, which are summed up over the lines by the key's low bits and added up by key at the end:
// a line costs 2^17 pair scores a model instead of 17 * 2^16.
class BytePairSearch
{
public:
    static constexpr std::size_t kKeyPairs = 17;

    // Throws std::invalid_argument without a model, or for a model that has not kPairRows * 256 scores.
    explicit BytePairSearch(std::vector<PairScores> models);

    // The next bytes of the current line of the enciphered text, as read; a line may come in any number of
    // pieces.
    void addPiece(std::string_view enciphered);
    // The current line is complete; the next piece starts a new one.
    void endLine();

    // Bytes read so far that depend on the key (at most 16 a line).
    std::size_t keyBytes() const { return m_keyBytes; }
    // The score of every key under one model, by key, the lines completed so far: the pairs that depend on
    // the key (what commonScore() gives is left out).
    std::vector<double> keyScores(std::size_t model) const;
    // What the pairs that do not depend on the key add to every key's score under a model.
    double commonScore(std::size_t model) const { return m_common.at(model); }
    std::size_t modelCount() const { return m_models.size(); }

private:
    void scoreKeys();

    std::vector<PairScores> m_models;
    // The models' scores side by side, [pair * models + model], so that each pair is looked up once for all.
    std::vector<float> m_pairScores;
    // By the key's low bits, [(offset of bits + key's low bits) * models + model]: the sums of the pairs that
    // depend on all 16 bits of the key first, then those that depend on its low 15 bits, down to its low bit.
    std::vector<double> m_sums;
    std::vector<double> m_common; // by model
    std::string m_start;          // the current line's first kKeyPairs bytes
    std::size_t m_position = 0;
    std::uint16_t m_f = 0;   // the state but for the key's part, which is gone by the 17th byte
    unsigned m_previous = 0; // the deciphered byte before the next, from the 18th byte on
    std::size_t m_keyBytes = 0;
};

} // namespace tovrin
