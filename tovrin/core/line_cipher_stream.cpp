#include "tovrin/core/line_cipher_stream.h"

#include "tovrin/core/line_cipher.h"

#include <array>
#include <cstddef>

namespace tovrin {

namespace {

constexpr std::size_t kMemory = 16;

// Unrolled, s[k+1] = s[k] * M + (c[k] * M + A), so after 16 bytes
//     s[16] = s[0] * M^16 + sum_k (c[k] * M^(16-k) + A * M^(15-k)),
// and M^16 = 0 modulo 65536 (M is even): the state is a weighted sum of the 16 bytes, with no chain through them.
struct LastBytesWeights
{
    std::array<std::uint32_t, kMemory> weights{}; // M^(16-k)
    std::uint32_t constant = 0;                   // A * (M^15 + ... + M + 1)
};

constexpr LastBytesWeights lastBytesWeights()
{
    std::array<std::uint32_t, kMemory + 1> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i)
        powers[i] = (powers[i - 1] * kLineCipherMultiplier) & 0xFFFFu;
    LastBytesWeights result;
    for (std::size_t k = 0; k < kMemory; ++k) {
        result.weights[k] = powers[kMemory - k];
        result.constant = (result.constant + kLineCipherAddend * powers[k]) & 0xFFFFu;
    }
    return result;
}

constexpr LastBytesWeights kLastBytes = lastBytesWeights();

constexpr std::uint16_t powerOfMultiplier(std::size_t n)
{
    std::uint32_t power = 1;
    for (std::size_t i = 0; i < n; ++i)
        power = (power * kLineCipherMultiplier) & 0xFFFFu;
    return static_cast<std::uint16_t>(power);
}
static_assert(powerOfMultiplier(kMemory) == 0, "the last 16 bytes alone make the state");

} // namespace

std::uint16_t LineCipherStream::stateAfter(std::uint16_t state, std::string_view enciphered)
{
    // The multiplier is even, so the state 16 bytes back is multiplied out of the state entirely: only the last
    // 16 enciphered bytes count, whatever state they start from, and a long piece costs no second pass.
    if (enciphered.size() >= kMemory) {
        const auto *last = reinterpret_cast<const unsigned char *>(enciphered.data() + enciphered.size() - kMemory);
        std::uint32_t s = kLastBytes.constant;
        for (std::size_t k = 0; k < kMemory; ++k)
            s += last[k] * kLastBytes.weights[k];
        return static_cast<std::uint16_t>(s & 0xFFFFu);
    }
    std::uint32_t s = state;
    for (const char c : enciphered)
        s = ((s + static_cast<unsigned char>(c)) * kLineCipherMultiplier + kLineCipherAddend) & 0xFFFFu;
    return static_cast<std::uint16_t>(s);
}

void LineCipherStream::reencipher(char *bytes, std::size_t size, std::uint16_t assumed, std::uint16_t actual)
{
    std::uint32_t wrong = assumed;
    std::uint32_t right = actual;
    for (std::size_t i = 0; i < size && wrong != right; ++i) {
        const auto enciphered = static_cast<unsigned char>(bytes[i]);
        const std::uint32_t plain = enciphered ^ (wrong >> 8);
        const std::uint32_t rightByte = (plain ^ (right >> 8)) & 0xFFu;
        bytes[i] = static_cast<char>(rightByte);
        wrong = ((wrong + enciphered) * kLineCipherMultiplier + kLineCipherAddend) & 0xFFFFu;
        right = ((right + rightByte) * kLineCipherMultiplier + kLineCipherAddend) & 0xFFFFu;
    }
}

void LineCipherStream::process(std::string_view piece, char *out)
{
    if (m_direction == Direction::Encrypt) {
        encryptLineInto(piece, out, m_state);
        m_state = stateAfter(m_state, std::string_view(out, piece.size()));
    } else {
        // The enciphered bytes are the input, which deciphering in place overwrites: take the state first.
        const std::uint16_t next = stateAfter(m_state, piece);
        decryptLineInto(piece, out, m_state);
        m_state = next;
    }
}

} // namespace tovrin
