#include "tovrin/cli/find_key/single_byte_search.h"

#include "tovrin/core/line_cipher.h"

#include <algorithm>
#if defined(__x86_64__) && defined(__GNUC__) && !defined(TOVRIN_PLAIN_CIPHER)
#include <immintrin.h>
#endif
#include <stdexcept>

namespace tovrin {

namespace {

constexpr std::size_t kRowLength = 512;

std::uint16_t nextF(std::uint16_t f, unsigned char enciphered)
{
    return static_cast<std::uint16_t>(((f + enciphered) * std::uint32_t{kLineCipherMultiplier} + kLineCipherAddend) &
                                      0xFFFFu);
}

std::uint16_t multiplierPower(std::size_t exponent)
{
    std::uint32_t power = 1;
    for (std::size_t i = 0; i < exponent; ++i)
        power = (power * kLineCipherMultiplier) & 0xFFFFu;
    return static_cast<std::uint16_t>(power);
}

// From position 8 on, the step between the high bytes of the key's part of the state that occur.
std::size_t highByteStep(std::size_t position)
{
    return position < 8 ? 1 : std::size_t(1) << (position - 8);
}

// target[x] += row[x * step] for x < count. The rows never overlap; saying so lets the compiler add several
// at a time. The whole rows (step 1) are most of what finding a key costs on a long text: where the processor
// adds four at a time, they are added so.
void addStridedRow(double *__restrict target, const double *__restrict row, std::size_t count, std::size_t step)
{
    for (std::size_t x = 0; x < count; ++x)
        target[x] += row[x * step];
}

void addWholeRowPlain(double *__restrict target, const double *__restrict row, std::size_t count)
{
    for (std::size_t x = 0; x < count; ++x)
        target[x] += row[x];
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(TOVRIN_PLAIN_CIPHER)
// count is a multiple of 16.
__attribute__((target("avx2"))) void addWholeRowWide(double *target, const double *row, std::size_t count)
{
    for (std::size_t x = 0; x < count; x += 16) {
        const __m256d a = _mm256_add_pd(_mm256_loadu_pd(target + x), _mm256_loadu_pd(row + x));
        const __m256d b = _mm256_add_pd(_mm256_loadu_pd(target + x + 4), _mm256_loadu_pd(row + x + 4));
        const __m256d c = _mm256_add_pd(_mm256_loadu_pd(target + x + 8), _mm256_loadu_pd(row + x + 8));
        const __m256d d = _mm256_add_pd(_mm256_loadu_pd(target + x + 12), _mm256_loadu_pd(row + x + 12));
        _mm256_storeu_pd(target + x, a);
        _mm256_storeu_pd(target + x + 4, b);
        _mm256_storeu_pd(target + x + 8, c);
        _mm256_storeu_pd(target + x + 12, d);
    }
}

bool canAddWide()
{
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}
#endif

void addRow(double *target, const double *row, std::size_t count, std::size_t step)
{
    if (step != 1) {
        addStridedRow(target, row, count, step);
        return;
    }
#if defined(__x86_64__) && defined(__GNUC__) && !defined(TOVRIN_PLAIN_CIPHER)
    if (count % 16 == 0 && canAddWide()) {
        addWholeRowWide(target, row, count);
        return;
    }
#endif
    addWholeRowPlain(target, row, count);
}

} // namespace

SingleByteSearch::SingleByteSearch(std::vector<TextModel> models) : m_models(std::move(models))
{
    if (m_models.empty())
        throw std::invalid_argument("a key search needs a model of the text");
    for (const TextModel &model : m_models) {
        for (const ByteScores *scores : {&model.lineStart, &model.inLine}) {
            std::vector<double> rows(256 * kRowLength);
            for (std::size_t c = 0; c < 256; ++c)
                for (std::size_t y = 0; y < kRowLength; ++y)
                    rows[c * kRowLength + y] = (*scores)[c ^ (y & 0xFF)];
            m_rows.push_back(std::move(rows));
        }
    }
    m_sums.resize(m_models.size());
    m_pending.reserve(kPendingBytes);
    m_common.assign(m_models.size(), 0.0);
}

void SingleByteSearch::addPiece(std::string_view enciphered)
{
    for (const char byte : enciphered) {
        const auto c = static_cast<unsigned char>(byte);
        if (m_position < kKeyBytes) {
            addKeyByte(m_position, c, m_f);
            ++m_keyBytes;
        } else {
            // From here on the state is f itself, the same for every key.
            const auto plain = static_cast<unsigned char>(c ^ (m_f >> 8));
            for (std::size_t m = 0; m < m_models.size(); ++m)
                m_common[m] += m_models[m].inLine[plain];
            ++m_otherBytes;
        }
        m_f = nextF(m_f, c);
        ++m_position;
    }
}

void SingleByteSearch::endLine()
{
    m_position = 0;
    m_f = 0;
}

void SingleByteSearch::addKeyByte(std::size_t position, unsigned char enciphered, std::uint16_t f)
{
    const std::size_t group = position < 8 ? (f & 0xFF) >> position : 0;
    m_pending.push_back(static_cast<std::uint32_t>(position << 24 | group << 16 | (f >> 8) << 8 | enciphered));
    if (m_pending.size() == kPendingBytes)
        addPending();
}

void SingleByteSearch::addPending() const
{
    // A counting sort by the row of scores each byte reads: the line's first byte has rows of its own.
    constexpr std::size_t kRowsOfScores = 512;
    std::array<std::uint32_t, kRowsOfScores + 1> starts{};
    auto rowOfScores = [](std::uint32_t pending) { return (pending >> 24 == 0 ? 0 : 256) + (pending & 0xFF); };
    for (const std::uint32_t pending : m_pending)
        ++starts[rowOfScores(pending) + 1];
    for (std::size_t i = 1; i <= kRowsOfScores; ++i)
        starts[i] += starts[i - 1];
    std::vector<std::uint32_t> sorted(m_pending.size());
    for (const std::uint32_t pending : m_pending)
        sorted[starts[rowOfScores(pending)]++] = pending;
    m_pending.clear();

    for (const std::uint32_t pending : sorted) {
        const std::size_t position = pending >> 24;
        const std::size_t group = (pending >> 16) & 0xFF;
        const std::size_t fHigh = (pending >> 8) & 0xFF;
        const std::size_t enciphered = pending & 0xFF;
        const std::size_t step = highByteStep(position);
        const std::size_t width = 256 / step;
        const std::size_t rowClass = position == 0 ? 0 : 1;
        for (std::size_t m = 0; m < m_models.size(); ++m) {
            PositionSums &sums = m_sums[m][position];
            int &rowIndex = sums.rowOf[group];
            if (rowIndex < 0) {
                rowIndex = static_cast<int>(sums.rows.size() / width);
                sums.rows.resize(sums.rows.size() + width, 0.0);
            }
            const double *row = m_rows[2 * m + rowClass].data() + enciphered * kRowLength + fHigh;
            addRow(sums.rows.data() + width * static_cast<std::size_t>(rowIndex), row, width, step);
        }
    }
}

void SingleByteSearch::scorePosition(std::size_t model, std::size_t position, std::vector<double> &byU,
                                     std::vector<double> &totals) const
{
    const PositionSums &sums = m_sums[model][position];
    if (sums.rows.empty())
        return;
    byU.assign(kKeys, 0.0);
    // u = key * M^position is a multiple of 2^position, so only those u are worked out.
    if (position >= 8) {
        const std::size_t step = highByteStep(position);
        const double *row = sums.rows.data();
        for (std::size_t j = 0; j < 256 / step; ++j)
            byU[j * step * 256] = row[j];
    } else {
        // The key's part u of the state has high byte uh and low byte ul. A line whose f has low byte fl gets a
        // carry into the high byte exactly when fl >= 256 - ul: its byte is then scored as for uh + 1. With ul
        // a multiple of 2^position, that is when the line's group (fl's top bits) is at least (256 - ul) >>
        // position. Both sides are summed up from zero, not one taken from the other, so that nothing is lost to
        // rounding.
        const std::size_t groups = std::size_t(256) >> position;
        auto rowOfGroup = [&](std::size_t group) -> const double * {
            const int index = sums.rowOf[group];
            return index < 0 ? nullptr : sums.rows.data() + 256 * static_cast<std::size_t>(index);
        };
        std::array<double, 256> below{}; // groups under the carry's threshold
        for (std::size_t threshold = 1; threshold <= groups; ++threshold) {
            if (const double *row = rowOfGroup(threshold - 1))
                addRow(below.data(), row, 256, 1);
            const std::size_t ul = (groups - threshold) << position;
            for (std::size_t uh = 0; uh < 256; ++uh)
                byU[uh * 256 + ul] = below[uh];
        }
        std::array<double, 256> carried{}; // groups from the threshold on
        for (std::size_t threshold = groups - 1; threshold >= 1; --threshold) {
            if (const double *row = rowOfGroup(threshold))
                addRow(carried.data(), row, 256, 1);
            const std::size_t ul = (groups - threshold) << position;
            for (std::size_t uh = 0; uh < 256; ++uh)
                byU[uh * 256 + ul] += carried[(uh + 1) & 0xFF];
        }
    }
    const std::uint32_t power = multiplierPower(position);
    for (std::size_t key = 0; key < kKeys; ++key)
        totals[key] += byU[(key * power) & 0xFFFF];
}

std::vector<double> SingleByteSearch::keyScores(std::size_t model) const
{
    addPending();
    std::vector<double> totals(kKeys, m_common.at(model));
    std::vector<double> byU;
    for (std::size_t position = 0; position < kKeyBytes; ++position)
        scorePosition(model, position, byU, totals);
    return totals;
}

std::vector<KeyScore> SingleByteSearch::keyScores() const
{
    std::vector<KeyScore> scores(kKeys);
    for (std::size_t m = 0; m < m_models.size(); ++m) {
        const std::vector<double> totals = keyScores(m);
        for (std::size_t key = 0; key < kKeys; ++key) {
            if (m == 0 || totals[key] > scores[key].total)
                scores[key] = {totals[key], m};
        }
    }
    return scores;
}

} // namespace tovrin
