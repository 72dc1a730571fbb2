#include "tovrin/cli/find_key/byte_pair_search.h"

#include "tovrin/cli/find_key/single_byte_search.h"
#include "tovrin/core/line_cipher.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tovrin {

namespace {

std::uint16_t nextState(std::uint16_t state, unsigned char enciphered)
{
    return static_cast<std::uint16_t>(
        ((state + enciphered) * std::uint32_t{kLineCipherMultiplier} + kLineCipherAddend) & 0xFFFFu);
}

static_assert(kLineCipherMultiplier % 2 == 0, "the sums by the key's low bits need an even multiplier");

constexpr std::size_t kKeyBits = 16;

// Where the sums of the pairs that depend on the key's low `bits` bits begin, counted in keys.
constexpr std::size_t offsetOfBits(std::size_t bits)
{
    return (std::size_t(1) << (kKeyBits + 1)) - (std::size_t(2) << bits);
}

// The number of the key's low bits that the pair ending at a line's byte i depends on.
constexpr std::size_t bitsOfPair(std::size_t i)
{
    return i < 2 ? kKeyBits : kKeyBits + 1 - i;
}

std::array<std::uint16_t, BytePairSearch::kKeyPairs> multiplierPowers()
{
    std::array<std::uint16_t, BytePairSearch::kKeyPairs> powers{};
    std::uint32_t power = 1;
    for (std::uint16_t &each : powers) {
        each = static_cast<std::uint16_t>(power);
        power = (power * kLineCipherMultiplier) & 0xFFFFu;
    }
    return powers;
}

// The byte at a line's position i deciphered with the key's part r * M^i of the state beside f_i.
unsigned plainByte(unsigned char enciphered, std::size_t r, std::uint16_t power, std::uint16_t f)
{
    return enciphered ^ (((r * power + f) & 0xFFFFu) >> 8);
}

} // namespace

BytePairSearch::BytePairSearch(std::vector<PairScores> models) : m_models(std::move(models))
{
    if (m_models.empty())
        throw std::invalid_argument("a key search needs a model of the text");
    for (const PairScores &model : m_models) {
        if (model.size() != kPairRows * 256)
            throw std::invalid_argument("a model of pairs has a score for every byte after every byte");
    }
    const std::size_t count = m_models.size();
    m_pairScores.resize(kPairRows * 256 * count);
    for (std::size_t pair = 0; pair < kPairRows * 256; ++pair)
        for (std::size_t m = 0; m < count; ++m)
            m_pairScores[pair * count + m] = m_models[m][pair];
    m_sums.assign(offsetOfBits(0) * count, 0.0);
    m_common.assign(count, 0.0);
}

void BytePairSearch::addPiece(std::string_view enciphered)
{
    for (const char byte : enciphered) {
        const auto c = static_cast<unsigned char>(byte);
        // From the 17th byte on the state no longer holds any part of the key: the deciphered byte is the same
        // for every key, and so are the pairs after it.
        const unsigned plain = c ^ (m_f >> 8);
        if (m_position < kKeyPairs) {
            m_start += byte;
        } else {
            for (std::size_t m = 0; m < m_models.size(); ++m)
                m_common[m] += m_models[m][m_previous * 256 + plain];
        }
        if (m_position + 1 >= kKeyPairs)
            m_previous = plain;
        m_f = nextState(m_f, c);
        ++m_position;
    }
}

void BytePairSearch::endLine()
{
    scoreKeys();
    m_start.clear();
    m_position = 0;
    m_f = 0;
}

void BytePairSearch::scoreKeys()
{
    if (m_start.empty())
        return;
    static const std::array<std::uint16_t, kKeyPairs> powers = multiplierPowers();
    const std::size_t length = m_start.size();
    m_keyBytes += std::min(length, SingleByteSearch::kKeyBytes);
    const auto *in = reinterpret_cast<const unsigned char *>(m_start.data());
    std::array<std::uint16_t, kKeyPairs> f{}; // the state at each byte but for the key's part
    for (std::size_t i = 1; i < length; ++i)
        f[i] = nextState(f[i - 1], in[i - 1]);

    const std::size_t models = m_models.size();
    const float *scores = m_pairScores.data();
    // The first two pairs depend on the whole key: the first on its high byte, the second on all of it.
    for (std::size_t key = 0; key < SingleByteSearch::kKeys; ++key) {
        const unsigned first = plainByte(in[0], key, powers[0], 0);
        const float *firstScores = scores + (kLineStartRow * 256 + first) * models;
        double *sums = m_sums.data() + key * models;
        if (length == 1) {
            for (std::size_t m = 0; m < models; ++m)
                sums[m] += firstScores[m];
            continue;
        }
        const unsigned second = plainByte(in[1], key, powers[1], f[1]);
        const float *secondScores = scores + (first * 256 + second) * models;
        for (std::size_t m = 0; m < models; ++m)
            sums[m] += double{firstScores[m]} + double{secondScores[m]};
    }
    for (std::size_t i = 2; i < length; ++i) {
        const std::size_t bits = bitsOfPair(i);
        double *sums = m_sums.data() + offsetOfBits(bits) * models;
        for (std::size_t r = 0; r < (std::size_t(1) << bits); ++r) {
            const unsigned previous = plainByte(in[i - 1], r, powers[i - 1], f[i - 1]);
            const unsigned plain = plainByte(in[i], r, powers[i], f[i]);
            const float *pairScores = scores + (previous * 256 + plain) * models;
            for (std::size_t m = 0; m < models; ++m)
                sums[r * models + m] += pairScores[m];
        }
    }
}

std::vector<double> BytePairSearch::keyScores(std::size_t model) const
{
    const std::size_t models = m_models.size();
    if (model >= models)
        throw std::out_of_range("no such model");
    std::vector<double> totals(SingleByteSearch::kKeys);
    for (std::size_t key = 0; key < SingleByteSearch::kKeys; ++key) {
        double total = m_sums[key * models + model];
        for (std::size_t bits = kKeyBits - 1; bits >= 1; --bits) {
            const std::size_t low = key & ((std::size_t(1) << bits) - 1);
            total += m_sums[(offsetOfBits(bits) + low) * models + model];
        }
        totals[key] = total;
    }
    return totals;
}

} // namespace tovrin
