#pragma once

#include "tovrin/cli/find_key/byte_pair_search.h"
#include "tovrin/cli/find_key/prose_models.h"
#include "tovrin/cli/find_key/single_byte_search.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace tovrin {

// Finds the keys that most plausibly enciphered a text, under every prose model it is given: the first lines of
// the text are scored by the pairs of bytes each key deciphers (BytePairSearch), which tell prose from noise far
// better, and the lines after them by single bytes (SingleByteSearch), which costs the same however long the text. A
// key's score under a model is the sum of both; its best model names the language and code page its text reads
// best in.
class KeyFinder
{
public:
    // The lines scored by pairs: enough to settle any key, few enough that a long text costs no more time.
    static constexpr std::size_t kPairLines = 48;

    // Throws std::invalid_argument without a model.
    explicit KeyFinder(std::vector<ProseModel> models);

    // The next bytes of the current line of the enciphered text, as read; a line may come in any number of pieces.
    void addPiece(std::string_view enciphered);
    // The current line is complete; the next piece starts a new one.
    void endLine();

    // Bytes read so far that depend on the key (at most 16 a line).
    std::size_t keyBytes() const { return m_pairs.keyBytes() + m_bytes.keyBytes(); }

    // The score of every key, by key, under the model that fits it best: the lines completed so far.
    std::vector<KeyScore> keyScores() const;
    // A score as bits a byte better than bytes drawn at random, over the bytes the key reaches.
    double bitsPerByte(const KeyScore &score) const;
    const ProseModel &model(std::size_t index) const { return m_models.at(index); }
    std::size_t modelCount() const { return m_models.size(); }

private:
    std::vector<ProseModel> m_models;
    BytePairSearch m_pairs;
    SingleByteSearch m_bytes;
    std::size_t m_lines = 0;     // lines with bytes scored by pairs
    bool m_lineHasBytes = false; // the current line
    bool m_lineByPairs = true;   // where the current line goes
};

} // namespace tovrin
