#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tovrin {

// How likely each byte value is in a text of some language: log2 of its probability.
using ByteScores = std::array<double, 256>;

// A language the sought text may be written in: the scores of a line's first byte, and of every later one.
struct TextModel
{
    ByteScores lineStart{};
    ByteScores inLine{};
};

// How well one key deciphers the text: the sum of its bytes' scores under the model that fits it best.
struct KeyScore
{
    double total = 0;
    std::size_t model = 0;
};

// Scores every one of the 65,536 keys on an enciphered text without deciphering it 65,536 times. The key
// reaches only the first 16 bytes of a line: the multiplier is even, so by the 17th byte it has been
// multiplied out of the state. At byte i the state is key * M^i + f_i, where f_i follows from the enciphered
// bytes alone, so each of those bytes is summed up once per line into tables from which the scores of all keys
// are read at the end. Memory stays the same whatever the length of the text.
class SingleByteSearch
{
public:
    static constexpr std::size_t kKeyBytes = 16; // bytes of a line that depend on the key
    static constexpr std::size_t kKeys = 65536;

    // Throws std::invalid_argument without a model.
    explicit SingleByteSearch(std::vector<TextModel> models);

    // The next bytes of the current line of the enciphered text, as read; a line may come in any number of
    // pieces.
    void addPiece(std::string_view enciphered);
    // The current line is complete; the next piece starts a new one.
    void endLine();

    // Bytes read so far that depend on the key (at most 16 a line), and the others.
    std::size_t keyBytes() const { return m_keyBytes; }
    std::size_t otherBytes() const { return m_otherBytes; }

    // The score of every key, by key; the lines read so far, the current one included.
    std::vector<KeyScore> keyScores() const;
    // The score of every key under one model, by key.
    std::vector<double> keyScores(std::size_t model) const;
    std::size_t modelCount() const { return m_models.size(); }
    // What the key-independent bytes add to every key's score under a model.
    double commonScore(std::size_t model) const { return m_common.at(model); }

private:
    // For one model and one key byte position: the score that the line's byte at the position gets when the
    // key's part of the state has high byte x, summed up over the lines, one row of x for each group of lines
    // whose f has a low byte that carries alike. At position p the key's part u = key * M^p is a multiple of
    // 2^p: below p = 8 only the low byte's top 8 - p bits decide whether u's low byte carries into the high
    // byte, so the lines fall into 2^(8 - p) groups by them; from p = 8 on u's low byte is 0, nothing carries,
    // and only every 2^(p - 8)th high byte x occurs, so one row of 2^(16 - p) sums holds the position.
    struct PositionSums
    {
        // The row of each group in `rows`, or -1 while no line was in it: a short text touches few of them.
        std::array<int, 256> rowOf;
        std::vector<double> rows;

        PositionSums() { rowOf.fill(-1); }
    };

    void addKeyByte(std::size_t position, unsigned char enciphered, std::uint16_t f);
    // Adds the key bytes waiting in m_pending into the sums, grouped by their enciphered byte so that the row
    // of scores each one adds stays at hand for the next: the rows of all bytes are far larger than a cache.
    void addPending() const;
    void scorePosition(std::size_t model, std::size_t position, std::vector<double> &byU,
                       std::vector<double> &totals) const;

    std::vector<TextModel> m_models;
    // For each model and position class (line start, in line): rows[c][y] = score of byte c ^ (y mod 256),
    // y from 0 to 511, so that the scores of all high bytes x for an f of high byte fh are the 256 entries
    // from fh on (every 2^(p - 8)th of them from position p = 8 on).
    std::vector<std::vector<double>> m_rows;
    // The key bytes read but not yet in the sums, each as (position << 24) | (group << 16) | (f's high byte
    // << 8) | enciphered byte, at most kPendingBytes of them. They are part of what was read: scoring adds
    // them first, which is why a const query may change both.
    static constexpr std::size_t kPendingBytes = 8192;
    mutable std::vector<std::uint32_t> m_pending;
    mutable std::vector<std::array<PositionSums, kKeyBytes>> m_sums; // by model
    std::vector<double> m_common;                                    // by model
    std::size_t m_position = 0;                                      // of the next byte in its line
    std::uint16_t m_f = 0;
    std::size_t m_keyBytes = 0;
    std::size_t m_otherBytes = 0;
};

} // namespace tovrin
