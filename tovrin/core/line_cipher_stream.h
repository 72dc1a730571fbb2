#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovrin {

// One line enciphered or deciphered as it arrives in pieces, so that a line of any length is worked on in a
// small buffer: the cipher's state carries from the end of one piece to the start of the next, and the pieces'
// results together are exactly EncryptLine / DecryptLine of the whole line.
class LineCipherStream
{
public:
    enum class Direction
    {
        Encrypt,
        Decrypt,
    };

    LineCipherStream(Direction direction, std::uint16_t key) : m_direction(direction), m_key(key), m_state(key) {}

    // The next piece of the line into out, piece.size() bytes; out may be piece.data() itself (in place), any
    // other overlap is not allowed.
    void process(std::string_view piece, char *out);
    // The next piece starts a new line, from the key.
    void restart() { m_state = m_key; }
    // The next piece was ciphered elsewhere: the state its last byte leaves.
    void skipTo(std::uint16_t state) { m_state = state; }

    // The state the next byte meets.
    std::uint16_t state() const { return m_state; }

    // The state after `enciphered` has gone through the cipher from `state`.
    static std::uint16_t stateAfter(std::uint16_t state, std::string_view enciphered);

    // Makes `bytes`, enciphered from the state `assumed`, what enciphering their plain bytes from `actual` gives.
    // The two ways meet where their states do, after some tens of kilobytes of any text, and are the same from
    // there on, so that a piece of a long line can be enciphered from a guess before the state it meets is known.
    static void reencipher(char *bytes, std::size_t size, std::uint16_t assumed, std::uint16_t actual);

private:
    Direction m_direction;
    std::uint16_t m_key;
    std::uint16_t m_state;
};

} // namespace tovrin
