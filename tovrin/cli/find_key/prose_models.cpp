#include "tovrin/cli/find_key/prose_models.h"

#include "tovrin/cli/find_key/prose_statistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace tovrin {

namespace {

// How often each punctuation mark occurs in prose, in per cent of all characters, in the order of
// kPunctuationMarks: the counted texts were typed, so the marks of typeset text get these shares as well.
constexpr std::array<double, kPunctuationMarks.size()> kTypesetMarks = {
    1.2,  1.0,  0.02, 0.2,  0.05, 0.1, 0.2,  0.2,  0.08, 0.08, 0.05,
    0.05, 0.03, 0.1,  0.03, 0.1,  0.1, 0.05, 0.08, 0.05, 0.05, 0.02,
};
// The share of each mark in its kind that comes from kTypesetMarks rather than from the counted texts.
constexpr double kTypesetShare = 0.4;
// How much the counts of what follows a symbol are drawn towards how often each symbol occurs at all: enough to
// give pairs that the counted texts lack a chance, little against the thousands of counts of common symbols.
constexpr double kSmoothing = 20;
// Control characters and bytes the code page leaves undefined: as good as never in prose.
constexpr double kNever = 1e-7;

// What the case counts are kept after.
enum Context
{
    LineStart,
    Space,
    SmallLetter,
    Capital,
    Mark,
    Digit,
    Other,
    Contexts
};

// What a byte of the code page is in the language.
struct ByteKind
{
    std::optional<std::size_t> symbol; // none for a control character or an undefined byte
    bool capital = false;
    Context context = Other;
    double share = 1; // of its symbol: a mark in its kind, a digit in the digits, another character in the others
};

class ModelBuilder
{
public:
    ModelBuilder(const LanguageStatistics &statistics, const platform::CodePage &codePage)
        : m_statistics(statistics), m_columns(statistics.columns())
    {
        classifyBytes(codePage);
        for (std::size_t row = 0; row <= m_statistics.lineStart(); ++row) {
            for (std::size_t column = 0; column < m_columns; ++column) {
                const double count = m_statistics.pairs[row * m_columns + column];
                m_overall[column] += count;
                if (row != m_statistics.lineStart())
                    m_inLine[column] += count;
            }
        }
    }

    ProseModel build(int codePage) const
    {
        ProseModel model{m_statistics.name, codePage, {}, PairScores(kPairRows * 256)};
        std::array<double, Contexts> capitals{};
        for (int context = 0; context < Contexts; ++context) {
            const auto [small, capital] = m_statistics.cases[context];
            capitals[static_cast<std::size_t>(context)] = (capital + 1.0) / (small + capital + 2.0);
        }
        double inLineCapitals = 0;
        double inLineLetters = 0;
        for (int context = Space; context < Contexts; ++context) {
            inLineCapitals += m_statistics.cases[context][1];
            inLineLetters += m_statistics.cases[context][0] + m_statistics.cases[context][1];
        }

        // Single bytes: at a line's start, and anywhere within a line.
        model.bytes.lineStart = scores(following(m_statistics.lineStart()), capitals[LineStart]);
        model.bytes.inLine = scores(m_inLine, (inLineCapitals + 1) / (inLineLetters + 2));
        // Pairs: after a line's start, and after every byte; a byte that is no character of prose tells nothing
        // of what follows, which is taken as after anything else.
        std::copy(model.bytes.lineStart.begin(), model.bytes.lineStart.end(),
                  model.pairs.begin() + kLineStartRow * 256);
        for (std::size_t previous = 0; previous < 256; ++previous) {
            const ByteKind &kind = m_kinds[previous];
            const ByteScores row =
                scores(following(kind.symbol.value_or(m_statistics.other())), capitals[kind.context]);
            std::copy(row.begin(), row.end(), model.pairs.begin() + static_cast<std::ptrdiff_t>(previous * 256));
        }
        return model;
    }

private:
    void classifyBytes(const platform::CodePage &codePage)
    {
        std::array<double, kPunctuationMarks.size()> markShares{};
        // Each mark's share of its kind: from the counted texts, and from typeset text.
        for (std::size_t kind = 0; kind < kKindsOfMarks.size(); ++kind) {
            double counted = 0;
            double typeset = 0;
            for (std::size_t mark = 0; mark < kPunctuationMarks.size(); ++mark) {
                if (kMarkKinds[mark] == kKindsOfMarks[kind] && codePage.fromUnicode(kPunctuationMarks[mark])) {
                    counted += m_statistics.marks[mark];
                    typeset += kTypesetMarks[mark];
                }
            }
            for (std::size_t mark = 0; mark < kPunctuationMarks.size(); ++mark) {
                if (kMarkKinds[mark] != kKindsOfMarks[kind] || !codePage.fromUnicode(kPunctuationMarks[mark]))
                    continue;
                const double fromCounts =
                    counted > 0 ? m_statistics.marks[mark] / counted : kTypesetMarks[mark] / typeset;
                markShares[mark] = (1 - kTypesetShare) * fromCounts + kTypesetShare * kTypesetMarks[mark] / typeset;
            }
        }

        std::size_t others = 0;
        for (std::size_t byte = 0; byte < 256; ++byte) {
            ByteKind &kind = m_kinds[byte];
            const std::optional<char16_t> character = codePage.toUnicode(static_cast<unsigned char>(byte));
            if (!character || *character < 0x20 || *character == 0x7F)
                continue;
            const char16_t c = *character;
            if (const std::size_t small = m_statistics.letters.find(c); small != std::u16string_view::npos) {
                kind = {small, false, SmallLetter};
            } else if (const std::size_t capital = m_statistics.capitals.find(c);
                       capital != std::u16string_view::npos) {
                kind = {capital, true, Capital};
            } else if (c == u' ') {
                kind = {m_statistics.space(), false, Space};
            } else if (const std::size_t mark = kPunctuationMarks.find(c); mark != std::u16string_view::npos) {
                const std::size_t markKind = kKindsOfMarks.find(kMarkKinds[mark]);
                kind = {m_statistics.firstMarkKind() + markKind, false, Mark, markShares[mark]};
            } else if (c >= u'0' && c <= u'9') {
                kind = {m_statistics.digit(), false, Digit, 0.1};
            } else {
                kind = {m_statistics.other(), false, Other};
                ++others;
            }
        }
        for (ByteKind &kind : m_kinds) {
            if (kind.symbol == m_statistics.other())
                kind.share = 1.0 / static_cast<double>(others);
        }
    }

    // How likely each symbol is after the symbol `previous`: its counts, drawn towards how often each occurs.
    std::vector<double> following(std::size_t previous) const
    {
        std::vector<double> probabilities(m_columns);
        double rowTotal = 0;
        double overallTotal = 0;
        for (std::size_t column = 0; column < m_columns; ++column) {
            rowTotal += m_statistics.pairs[previous * m_columns + column];
            overallTotal += m_overall[column];
        }
        for (std::size_t column = 0; column < m_columns; ++column) {
            probabilities[column] = (m_statistics.pairs[previous * m_columns + column] +
                                     kSmoothing * (m_overall[column] + 1) / (overallTotal + m_columns)) /
                                    (rowTotal + kSmoothing);
        }
        return probabilities;
    }

    // log2 of each byte's probability, from how likely each symbol is and how likely a letter is a capital.
    ByteScores scores(const std::vector<double> &symbols, double capitalShare) const
    {
        double symbolTotal = 0;
        for (const double p : symbols)
            symbolTotal += p;
        std::array<double, 256> probabilities{};
        double sum = 0;
        for (std::size_t byte = 0; byte < 256; ++byte) {
            const ByteKind &kind = m_kinds[byte];
            double p = kNever;
            if (kind.symbol) {
                p = symbols[*kind.symbol] / symbolTotal * kind.share;
                if (*kind.symbol < m_statistics.letterCount())
                    p *= kind.capital ? capitalShare : 1 - capitalShare;
            }
            probabilities[byte] = p;
            sum += p;
        }
        ByteScores result{};
        for (std::size_t byte = 0; byte < 256; ++byte)
            result[byte] = std::log2(probabilities[byte] / sum);
        return result;
    }

    const LanguageStatistics &m_statistics;
    std::size_t m_columns;
    std::array<ByteKind, 256> m_kinds{};
    std::vector<double> m_overall = std::vector<double>(m_columns);
    std::vector<double> m_inLine = std::vector<double>(m_columns);
};

bool holdsLetters(const platform::CodePage &codePage, const LanguageStatistics &statistics)
{
    for (std::size_t i = 0; i < statistics.letters.size(); ++i) {
        if (!codePage.fromUnicode(statistics.letters[i]) || !codePage.fromUnicode(statistics.capitals[i]))
            return false;
    }
    return true;
}

} // namespace

std::vector<ProseModel> proseModels(const platform::CodePage &codePage)
{
    std::vector<ProseModel> models;
    for (const LanguageStatistics *statistics : {&kEnglishStatistics, &kRussianStatistics}) {
        if (holdsLetters(codePage, *statistics))
            models.push_back(ModelBuilder(*statistics, codePage).build(codePage.number()));
    }
    return models;
}

std::vector<ProseModel> proseModelsOfEveryCodePage()
{
    const platform::CodePage &western = platform::CodePage::windows(1252);
    const platform::CodePage &cyrillic = platform::CodePage::windows(1251);
    std::vector<ProseModel> models;
    models.push_back(ModelBuilder(kEnglishStatistics, western).build(1252));
    models.push_back(ModelBuilder(kRussianStatistics, cyrillic).build(1251));
    return models;
}

std::vector<TextModel> byteModels(const platform::CodePage &codePage)
{
    std::vector<TextModel> models;
    for (ProseModel &model : proseModels(codePage))
        models.push_back(std::move(model.bytes));
    return models;
}

std::vector<TextModel> repairModels(const platform::CodePage *codePage)
{
    if (codePage)
        return byteModels(*codePage);
    std::vector<TextModel> models;
    for (ProseModel &model : proseModelsOfEveryCodePage())
        models.push_back(std::move(model.bytes));
    return models;
}

} // namespace tovrin
