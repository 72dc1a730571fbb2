#include "tovrin/cli/find_key/key_finder.h"

#include <stdexcept>

namespace tovrin {

namespace {

std::vector<PairScores> pairsOf(const std::vector<ProseModel> &models)
{
    std::vector<PairScores> pairs;
    for (const ProseModel &model : models)
        pairs.push_back(model.pairs);
    return pairs;
}

std::vector<TextModel> bytesOf(const std::vector<ProseModel> &models)
{
    std::vector<TextModel> bytes;
    for (const ProseModel &model : models)
        bytes.push_back(model.bytes);
    return bytes;
}

} // namespace

KeyFinder::KeyFinder(std::vector<ProseModel> models)
    : m_models(std::move(models)), m_pairs(pairsOf(m_models)), m_bytes(bytesOf(m_models))
{
}

void KeyFinder::addPiece(std::string_view enciphered)
{
    if (enciphered.empty())
        return;
    m_lineHasBytes = true;
    if (m_lineByPairs)
        m_pairs.addPiece(enciphered);
    else
        m_bytes.addPiece(enciphered);
}

void KeyFinder::endLine()
{
    if (m_lineByPairs) {
        m_pairs.endLine();
        m_lines += m_lineHasBytes ? 1 : 0;
    } else {
        m_bytes.endLine();
    }
    m_lineHasBytes = false;
    m_lineByPairs = m_lines < kPairLines;
}

std::vector<KeyScore> KeyFinder::keyScores() const
{
    std::vector<KeyScore> scores(SingleByteSearch::kKeys);
    for (std::size_t m = 0; m < m_models.size(); ++m) {
        const std::vector<double> byPairs = m_pairs.keyScores(m);
        const std::vector<double> byBytes = m_bytes.keyScores(m);
        for (std::size_t key = 0; key < SingleByteSearch::kKeys; ++key) {
            const double total = byPairs[key] + m_pairs.commonScore(m) + byBytes[key];
            if (m == 0 || total > scores[key].total)
                scores[key] = {total, m};
        }
    }
    return scores;
}

double KeyFinder::bitsPerByte(const KeyScore &score) const
{
    const double common = m_pairs.commonScore(score.model) + m_bytes.commonScore(score.model);
    return keyBytes() == 0 ? 0.0 : (score.total - common) / static_cast<double>(keyBytes()) + 8.0;
}

} // namespace tovrin
