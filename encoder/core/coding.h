#pragma once

#include "encoder/core/alphabet_square.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Codes the messages of a text one after another with one key phrase, each exactly as EncodeMessage or
// DecodeMessage codes it: the key's tables are worked out once for all messages, and a message may come in
// pieces of any size, so that a long text of short messages and a message of any length both go through a
// small buffer. Needs a built square to code anything.
class MessageEncoder
{
public:
    explicit MessageEncoder(std::string_view key, const AlphabetSquare &square = alphabetSquare());

    // Encodes the next piece of the current message into out, piece.size() bytes; out may be piece.data()
    // itself (in place), any other overlap is not allowed.
    void encode(std::string_view piece, char *out);
    // The next piece starts a new message.
    void startMessage();

private:
    using Table = std::array<std::uint16_t, 256>;
    const Table &tableWithColumn(int column);

    const AlphabetSquare &m_square;
    std::size_t m_period = 0; // symbols of the key; 0 when it forms no key stream
    std::array<Table, AlphabetSquare::Size + 1> m_tables{};
    std::array<bool, AlphabetSquare::Size + 1> m_built{};
    std::vector<const Table *> m_firstTables; // by key position, in the key stream's first round
    std::vector<const Table *> m_laterTables; // and in every later one
    std::vector<int> m_firstColumns;
    std::vector<int> m_laterColumns;
    // Where the current message stands.
    std::size_t m_phase = 0; // position within the key
    bool m_firstRound = true;
    int m_row = 0;       // row number of the last message symbol in the Alphabet, brought up to date lazily
    int m_previous = -1; // the message byte before the next one, -1 at the message's start
};

class MessageDecoder
{
public:
    explicit MessageDecoder(std::string_view key, const AlphabetSquare &square = alphabetSquare());

    // Decodes the next piece of the current code into out, as MessageEncoder::encode.
    void decode(std::string_view piece, char *out);
    void startMessage() { m_phase = 0; }

private:
    using Table = std::array<char, 256>;

    std::size_t m_period = 0;
    std::vector<Table> m_tables;          // by row number, 0 to 34
    std::vector<const Table *> m_byPhase; // by key position
    std::size_t m_phase = 0;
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
