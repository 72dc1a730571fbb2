#pragma once

#include "encoder/core/alphabet_square.h"
#include "platform/core/byte_mapping.h"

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

// What the coders know of a text's bytes: each one's Windows-1251 byte, lowered, and its row number in the
// Alphabet (0 outside it); what it becomes where the key leaves it as it is; the byte of the text's encoding for
// each Windows-1251 byte; and the bytes that Windows-1251 lacks.
struct TextBytes
{
    TextBytes(const platform::ByteMapping *mapping, const AlphabetSquare &square);

    std::array<unsigned char, 256> lowered{};
    std::array<std::uint8_t, 256> rows{};
    std::array<char, 256> unchanged{};
    std::array<unsigned char, 256> fromWindows1251{};
    std::array<bool, 256> lacks{};
};

// Codes the messages of a text one after another with one key phrase, each exactly as EncodeMessage or
// DecodeMessage codes it: the key's tables are worked out once for all messages, and a message may come in
// pieces of any size, so that a long text of short messages and a message of any length both go through a
// small buffer. Needs a built square to code anything.
//
// A text in another single-byte encoding (KOI8-R, CP866) is coded as it stands, given the mapping between its
// bytes and Windows-1251: each byte is coded as the Windows-1251 byte it maps to, and the code comes out in the
// text's encoding, as converting the text to Windows-1251, coding it and converting the code back would give,
// in one pass. Its bytes that Windows-1251 lacks are coded as "?" and counted.
class MessageEncoder
{
public:
    explicit MessageEncoder(std::string_view key, const AlphabetSquare &square = alphabetSquare());
    MessageEncoder(std::string_view key, const platform::ByteMapping &textBytes,
                   const AlphabetSquare &square = alphabetSquare());

    // Encodes the next piece of the current message into out, piece.size() bytes; out may be piece.data()
    // itself (in place), any other overlap is not allowed.
    void encode(std::string_view piece, char *out);
    // Encodes the next piece of a text whose lines are its messages, as encode() does, but that an LF ends the
    // current message and the next one starts after it; the LF, and a CR right before it in the piece, stay as
    // they are. A CR at the piece's end is coded as part of its message: hold it back while an LF may follow.
    void encodeLines(std::string_view piece, char *out);
    // The next piece starts a new message.
    void startMessage();
    // The bytes coded so far that Windows-1251 lacks; none for a Windows-1251 text.
    std::size_t lacking() const { return m_lacking; }

private:
    using Table = std::array<std::uint16_t, 256>;
    MessageEncoder(std::string_view key, const platform::ByteMapping *textBytes, const AlphabetSquare &square);
    const Table &tableWithColumn(int column);
    template <bool Lines> void encodeText(std::string_view piece, char *out);

    const AlphabetSquare &m_square;
    TextBytes m_bytes;
    std::size_t m_period = 0; // symbols of the key; 0 when it forms no key stream
    std::size_t m_span = 0;   // key positions laid out one after another: a whole number of periods
    std::array<Table, AlphabetSquare::Size + 1> m_tables{};
    std::array<bool, AlphabetSquare::Size + 1> m_built{};
    std::vector<const Table *> m_firstTables; // by position, in the first span of the key stream
    std::vector<const Table *> m_laterTables; // and in every later one
    std::vector<int> m_firstColumns;
    std::vector<int> m_laterColumns;
    // Where the current message stands.
    std::size_t m_phase = 0; // position within the span
    bool m_firstRound = true;
    int m_row = 0;       // row number of the last message symbol in the Alphabet, brought up to date lazily
    int m_previous = -1; // the message byte before the next one, -1 at the message's start
    std::size_t m_lacking = 0;
};

class MessageDecoder
{
public:
    explicit MessageDecoder(std::string_view key, const AlphabetSquare &square = alphabetSquare());
    MessageDecoder(std::string_view key, const platform::ByteMapping &textBytes,
                   const AlphabetSquare &square = alphabetSquare());

    // Decodes the next piece of the current code into out, as MessageEncoder::encode.
    void decode(std::string_view piece, char *out);
    // Decodes the next piece of a text whose lines are its messages, as MessageEncoder::encodeLines.
    void decodeLines(std::string_view piece, char *out);
    void startMessage() { m_phase = 0; }
    std::size_t lacking() const { return m_lacking; }

private:
    using Table = std::array<std::uint16_t, 256>;
    MessageDecoder(std::string_view key, const platform::ByteMapping *textBytes, const AlphabetSquare &square);
    template <bool Lines> void decodeText(std::string_view piece, char *out);

    TextBytes m_bytes;
    std::size_t m_period = 0;
    std::size_t m_span = 0;
    std::vector<Table> m_tables;          // by row number, 0 to 34
    std::vector<const Table *> m_byPhase; // by position within the span
    std::size_t m_phase = 0;
    std::size_t m_lacking = 0;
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
