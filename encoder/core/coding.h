#pragma once

#include "alphabet_square.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace encoder {

// The lowered key laid along a text: its symbols in order, starting again from the first after the last, one per
// position of the text. An empty key forms no key stream. The coding walks it symbol by symbol rather than
// building it, so a long text costs no second buffer.
class KeyStream
{
public:
    explicit KeyStream(std::string_view loweredKey) : m_key(loweredKey) {}

    bool formed() const { return !m_key.empty(); }

    // The symbol for the next position of the text; only for a formed stream.
    char next()
    {
        if (m_position == m_key.size())
            m_position = 0;
        return m_key[m_position++];
    }

    // The first `length` symbols as one text; empty when no stream is formed.
    static std::string text(std::string_view loweredKey, std::size_t length);

private:
    std::string_view m_key;
    std::size_t m_position = 0;
};

// Encodes a message with a key phrase, both Windows-1251 texts as they stand in the fields (any bytes; both are
// lowered on copies). Returns the code, exactly as long as the message. A message or key-stream symbol outside
// the Alphabet keeps the last earlier number of its kind; where a number has never been found, or the key is
// empty, the position yields its own lowered message symbol. Needs a built square to code anything.
std::string EncodeMessage(std::string_view message, std::string_view key,
                          const AlphabetSquare &square = alphabetSquare());

// Decodes a code with the key it was made with. Returns the decoded text, exactly as long as the code. A position
// whose key-stream or code symbol is outside the Alphabet, or any position when the key is empty, yields its own
// lowered code symbol.
std::string DecodeMessage(std::string_view code, std::string_view key, const AlphabetSquare &square = alphabetSquare());

} // namespace encoder
