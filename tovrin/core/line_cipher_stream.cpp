#include "line_cipher_stream.h"

#include "line_cipher.h"

#include <cstddef>

namespace tovrin {

std::uint16_t LineCipherStream::stateAfter(std::uint16_t state, std::string_view enciphered)
{
    // The multiplier is even, so the state 16 bytes back is multiplied out of the state entirely: only the last
    // 16 enciphered bytes count, whatever state they start from, and a long piece costs no second pass.
    constexpr std::size_t kMemory = 16;
    if (enciphered.size() > kMemory)
        enciphered.remove_prefix(enciphered.size() - kMemory);
    std::uint32_t s = state;
    for (const char c : enciphered)
        s = ((s + static_cast<unsigned char>(c)) * kLineCipherMultiplier + kLineCipherAddend) & 0xFFFFu;
    return static_cast<std::uint16_t>(s);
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
