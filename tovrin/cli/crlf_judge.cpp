#include "tovrin/cli/crlf_judge.h"

#include "tovrin/core/line_cipher.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace tovrin {

namespace {

// A model of prose made fit to judge a few bytes of one line: every character that the model does not rule out
// (control characters and bytes the code page leaves undefined) keeps a share of its own. A line of dashes, of
// equals signs or of figures is no prose, but no random bytes either, and must not read worse than those do.
ByteScores forOneLine(const ByteScores &scores)
{
    constexpr double kRuledOut = -20; // log2 of a probability the prose models give only to such bytes
    double printable = 0;
    for (const double score : scores)
        printable += score > kRuledOut ? 1 : 0;
    constexpr double share = 0.1;
    ByteScores mixed{};
    for (std::size_t byte = 0; byte < scores.size(); ++byte)
        mixed[byte] =
            std::log2((1 - share) * std::exp2(scores[byte]) + (scores[byte] > kRuledOut ? share / printable : 0));
    return mixed;
}

std::vector<TextModel> forOneLine(std::vector<TextModel> models)
{
    if (models.empty())
        throw std::invalid_argument("CrLfJudge needs a model");
    for (TextModel &model : models) {
        model.lineStart = forOneLine(model.lineStart);
        model.inLine = forOneLine(model.inLine);
    }
    return models;
}

} // namespace

CrLfJudge::CrLfJudge(std::uint16_t key, std::vector<TextModel> models)
    : m_key(key), m_models(forOneLine(std::move(models)))
{
}

bool CrLfJudge::joins(std::string_view text, std::size_t at, bool textEnds, std::uint16_t state,
                      std::size_t lineLength) const
{
    // The bytes after the CR LF up to the next CR LF, the text's end or the telling ones' end.
    const std::size_t from = at + 2;
    const std::size_t size = text.size();
    std::size_t to = from;
    while (to < size && to < from + kTelling && !(text[to] == '\r' && to + 1 < size && text[to + 1] == '\n'))
        ++to;
    const std::string_view after = text.substr(from, to - from);
    const std::string_view pairAndAfter = text.substr(at, to - at);
    // Read as a line break, a CR LF that the next one follows within a few bytes makes a line of those few bytes,
    // which prose seldom holds (an empty line it often does); so few bytes after it tell little either way.
    const bool nextLineEnds = to < from + kTelling && (to < size || textEnds);
    const double shortLine = nextLineEnds && !after.empty() && after.size() <= kShortLine ? kShortLineCost : 0;
    return bestScore(pairAndAfter, state, lineLength) - (bestScore(after, m_key, 0) - shortLine) > kJoinMargin;
}

double CrLfJudge::bestScore(const std::string_view bytes, std::uint16_t state, std::size_t position) const
{
    // The bytes decipher the same under every model: deciphered once, sixteen at a time, then scored by each.
    std::array<char, 2 + kTelling> plain{};
    if (bytes.size() > plain.size())
        throw std::logic_error("CrLfJudge judges at most a CR LF and the telling bytes after it");
    decryptLineInto(bytes, plain.data(), state);
    const std::size_t size = bytes.size();
    const auto byteAt = [&plain](std::size_t i) { return static_cast<unsigned char>(plain[i]); };
    // Each model's sum goes in the bytes' order; with two models (a code page each) the two go side by side.
    if (m_models.size() == 2) {
        const TextModel &first = m_models[0];
        const TextModel &second = m_models[1];
        double firstScore = 0;
        double secondScore = 0;
        std::size_t i = 0;
        if (position == 0 && size > 0) {
            firstScore += first.lineStart[byteAt(0)];
            secondScore += second.lineStart[byteAt(0)];
            i = 1;
        }
        for (; i < size; ++i) {
            firstScore += first.inLine[byteAt(i)];
            secondScore += second.inLine[byteAt(i)];
        }
        return std::max(firstScore, secondScore);
    }
    double best = -std::numeric_limits<double>::infinity();
    for (const TextModel &model : m_models) {
        double score = 0;
        for (std::size_t i = 0; i < size; ++i)
            score += (position + i == 0 ? model.lineStart : model.inLine)[byteAt(i)];
        best = std::max(best, score);
    }
    return best;
}

} // namespace tovrin
