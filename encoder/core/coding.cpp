// The coding in its fast form. The plain form is plain_coding.h: twenty lines that add or subtract Alphabet indices
// a position at a time. Here each key-stream number gets a table, worked out once per key, of what every byte
// becomes, so that a long text costs one lookup a symbol. The coding tests and the coding_fuzz target hold this
// equal to plain_coding.h (and to the square's own step-by-step searches) on any bytes and keys.

#include "encoder/core/coding.h"

#include "encoder/core/lowering.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace encoder {

namespace {

// Coding a position is a pure function of its number from the key stream (0 to 34) and its raw input byte, except
// for an encoded message symbol outside the Alphabet, which needs the last earlier row number. The coders' tables
// hold that function for every byte, worked out once per number through the square's own searches and cells, so
// the loop over a long text does one lookup per symbol.

// In an encoding table: the byte that a message byte outside the Alphabet is left as (its lowered form), marked, as
// its code depends on the row number found earlier.
constexpr std::uint16_t OutsideAlphabet = 0x100;
// Marks a byte that Windows-1251 lacks, counted as it is coded; such a byte is coded as "?", outside the Alphabet.
constexpr std::uint16_t Lacking = 0x200;
// In a decoding table: marks the LF, where a text of lines starts a new message.
constexpr std::uint16_t LineFeed = 0x400;
// Entries from here up carry a mark: their byte needs more than the entry's low byte.
constexpr std::uint16_t Marked = 0x100;

// Key positions laid out ahead, so that the loop over a text runs over long stretches of a short key at once.
constexpr std::size_t SpanPositions = 128;

std::size_t spanOf(std::size_t period)
{
    return period * ((SpanPositions + period - 1) / period);
}

// The column numbers the key stream gives its next `count` positions: a symbol outside the Alphabet keeps the
// number found last, which starts at `column`.
std::vector<int> columnNumbers(const AlphabetSquare &square, KeyStream &stream, std::size_t count, int column)
{
    std::vector<int> numbers(count);
    for (int &number : numbers) {
        if (const int found = square.columnNumber(stream.next()))
            column = found;
        number = column;
    }
    return numbers;
}

// Where the key codes nothing, every byte comes out as it is, lowered.
std::size_t leaveUnchanged(const TextBytes &bytes, std::string_view text, char *out)
{
    const auto *const in = reinterpret_cast<const unsigned char *>(text.data());
    std::size_t lacking = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = in[i];
        out[i] = bytes.unchanged[byte];
        lacking += bytes.lacks[byte];
    }
    return lacking;
}

} // namespace

TextBytes::TextBytes(const platform::ByteMapping *mapping, const AlphabetSquare &square)
{
    const auto &lower = windows1251LowerCaseTable();
    for (std::size_t byte = 0; byte < 256; ++byte) {
        const unsigned char windows1251 = mapping ? mapping->toCodePage[byte] : static_cast<unsigned char>(byte);
        lowered[byte] = static_cast<unsigned char>(lower[windows1251]);
        rows[byte] = static_cast<std::uint8_t>(square.rowNumber(static_cast<char>(lowered[byte])));
        fromWindows1251[byte] = mapping ? mapping->fromCodePage[byte] : static_cast<unsigned char>(byte);
        lacks[byte] = mapping && mapping->lackedByCodePage[byte];
    }
    for (std::size_t byte = 0; byte < 256; ++byte)
        unchanged[byte] = static_cast<char>(fromWindows1251[lowered[byte]]);
}

MessageEncoder::MessageEncoder(std::string_view key, const AlphabetSquare &square)
    : MessageEncoder(key, nullptr, square)
{
}

MessageEncoder::MessageEncoder(std::string_view key, const platform::ByteMapping &textBytes,
                               const AlphabetSquare &square)
    : MessageEncoder(key, &textBytes, square)
{
}

MessageEncoder::MessageEncoder(std::string_view key, const platform::ByteMapping *textBytes,
                               const AlphabetSquare &square)
    : m_square(square), m_bytes(textBytes, square)
{
    const std::string loweredKey = lowerWindows1251(key);
    KeyStream stream(loweredKey);
    // No key stream: no column number is ever found, so every position keeps its own symbol.
    if (!stream.formed())
        return;
    // The stream repeats the key, so its column numbers repeat too, from the second round on: the first round
    // starts from no number, every later one from the number the round before ended with. A span is a whole
    // number of rounds, so every span after the first is the same.
    m_period = loweredKey.size();
    m_span = spanOf(m_period);
    m_firstColumns = columnNumbers(square, stream, m_span, 0);
    m_laterColumns = columnNumbers(square, stream, m_span, m_firstColumns.back());
    m_firstTables.resize(m_span);
    m_laterTables.resize(m_span);
    for (std::size_t j = 0; j < m_span; ++j) {
        m_firstTables[j] = &tableWithColumn(m_firstColumns[j]);
        m_laterTables[j] = &tableWithColumn(m_laterColumns[j]);
    }
}

// Encoding with a given column number: the code byte for a message byte, or, for a byte whose lowered form is
// outside the Alphabet, the byte it is left as, marked OutsideAlphabet.
const MessageEncoder::Table &MessageEncoder::tableWithColumn(int column)
{
    const auto index = static_cast<std::size_t>(column);
    Table &table = m_tables[index];
    if (m_built[index])
        return table;
    m_built[index] = true;
    for (std::size_t byte = 0; byte < 256; ++byte) {
        const int row = m_bytes.rows[byte];
        std::uint16_t entry = static_cast<unsigned char>(m_bytes.unchanged[byte]);
        if (row == 0)
            entry |= OutsideAlphabet;
        else if (column != 0)
            entry = m_bytes.fromWindows1251[static_cast<unsigned char>(m_square.cell(row, column))];
        if (m_bytes.lacks[byte])
            entry |= Lacking;
        table[byte] = entry;
    }
    return table;
}

void MessageEncoder::startMessage()
{
    m_phase = 0;
    m_firstRound = true;
    m_row = 0;
    m_previous = -1;
}

void MessageEncoder::encode(std::string_view piece, char *out)
{
    encodeText<false>(piece, out);
}

void MessageEncoder::encodeLines(std::string_view piece, char *out)
{
    encodeText<true>(piece, out);
}

template <bool Lines> void MessageEncoder::encodeText(std::string_view piece, char *out)
{
    if (m_period == 0) {
        // Nothing is coded, so the lines need no telling apart: every byte, the line ends too, stays as it is.
        m_lacking += leaveUnchanged(m_bytes, piece, out);
        return;
    }
    const auto *const in = reinterpret_cast<const unsigned char *>(piece.data());
    // The row number of the last message symbol in the Alphabet before the current position is brought up to
    // date only where it is needed, at a symbol outside the Alphabet: there the previous symbol is either in
    // the Alphabet, or outside it and so brought the number up to date itself.
    int row = m_row;
    int previous = m_previous;
    std::size_t phase = m_phase;
    bool firstRound = m_firstRound;
    std::size_t lacking = 0;
    std::size_t i = 0;
    while (i < piece.size()) {
        const Table *const *const tables = (firstRound ? m_firstTables.data() : m_laterTables.data()) + phase;
        const int *const columns = (firstRound ? m_firstColumns.data() : m_laterColumns.data()) + phase;
        const std::size_t end = std::min(piece.size() - i, m_span - phase);
        char *const o = out + i;
        const unsigned char *const p = in + i;
        bool lineEnded = false;
        std::size_t k = 0;
        for (; k < end; ++k) {
            const unsigned char byte = p[k]; // read before the write: out may be the piece
            const std::uint16_t entry = (*tables[k])[byte];
            if (entry < Marked) [[likely]] {
                o[k] = static_cast<char>(entry);
            } else if (Lines && byte == '\n') {
                // An LF is outside the Alphabet, so it comes here: it ends the message, with the CR before it.
                o[k] = '\n';
                if (previous == '\r' && i + k > 0)
                    out[i + k - 1] = '\r';
                lineEnded = true;
                ++k;
                break;
            } else if (entry & OutsideAlphabet) {
                if (previous >= 0)
                    if (const int found = m_bytes.rows[static_cast<unsigned char>(previous)])
                        row = found;
                o[k] = row != 0 && columns[k] != 0
                           ? static_cast<char>(
                                 m_bytes.fromWindows1251[static_cast<unsigned char>(m_square.cell(row, columns[k]))])
                           : static_cast<char>(entry);
                lacking += (entry & Lacking) ? 1 : 0;
            } else {
                o[k] = static_cast<char>(entry);
                lacking += (entry & Lacking) ? 1 : 0;
            }
            previous = byte;
        }
        i += k;
        if (lineEnded) {
            phase = 0;
            firstRound = true;
            row = 0;
            previous = -1;
            continue;
        }
        phase += k;
        if (phase == m_span) {
            phase = 0;
            firstRound = false;
        }
    }
    m_phase = phase;
    m_firstRound = firstRound;
    m_row = row;
    m_previous = previous;
    m_lacking += lacking;
}

MessageDecoder::MessageDecoder(std::string_view key, const AlphabetSquare &square)
    : MessageDecoder(key, nullptr, square)
{
}

MessageDecoder::MessageDecoder(std::string_view key, const platform::ByteMapping &textBytes,
                               const AlphabetSquare &square)
    : MessageDecoder(key, &textBytes, square)
{
}

MessageDecoder::MessageDecoder(std::string_view key, const platform::ByteMapping *textBytes,
                               const AlphabetSquare &square)
    : m_bytes(textBytes, square)
{
    const std::string loweredKey = lowerWindows1251(key);
    KeyStream stream(loweredKey);
    // No key stream: no row number is ever found, so every position keeps its own symbol.
    if (!stream.formed())
        return;
    // Both numbers start again at every position, so each key position decodes through one table: decoding in
    // a given row number, the decoded byte for a raw code byte.
    m_period = loweredKey.size();
    m_span = spanOf(m_period);
    m_tables.resize(AlphabetSquare::Size + 1);
    std::array<bool, AlphabetSquare::Size + 1> built{};
    m_byPhase.resize(m_span);
    for (std::size_t j = 0; j < m_span; ++j) {
        const int row = square.rowNumber(stream.next());
        Table &table = m_tables[static_cast<std::size_t>(row)];
        if (!built[static_cast<std::size_t>(row)]) {
            built[static_cast<std::size_t>(row)] = true;
            for (std::size_t byte = 0; byte < 256; ++byte) {
                const auto symbol = static_cast<char>(m_bytes.lowered[byte]);
                const int column = row != 0 ? square.columnNumberInRow(row, symbol) : 0;
                std::uint16_t entry = column != 0
                                          ? m_bytes.fromWindows1251[static_cast<unsigned char>(square.cell(1, column))]
                                          : static_cast<unsigned char>(m_bytes.unchanged[byte]);
                if (m_bytes.lacks[byte])
                    entry |= Lacking;
                if (byte == '\n')
                    entry |= LineFeed;
                table[byte] = entry;
            }
        }
        m_byPhase[j] = &table;
    }
}

void MessageDecoder::decode(std::string_view piece, char *out)
{
    decodeText<false>(piece, out);
}

void MessageDecoder::decodeLines(std::string_view piece, char *out)
{
    decodeText<true>(piece, out);
}

template <bool Lines> void MessageDecoder::decodeText(std::string_view piece, char *out)
{
    if (m_period == 0) {
        m_lacking += leaveUnchanged(m_bytes, piece, out);
        return;
    }
    const auto *const in = reinterpret_cast<const unsigned char *>(piece.data());
    std::size_t phase = m_phase;
    std::size_t lacking = 0;
    std::size_t i = 0;
    while (i < piece.size()) {
        const std::size_t end = std::min(piece.size() - i, m_span - phase);
        const Table *const *const tables = m_byPhase.data() + phase;
        char *const o = out + i;
        const unsigned char *const p = in + i;
        bool lineEnded = false;
        std::size_t k = 0;
        for (; k < end; ++k) {
            const std::uint16_t entry = (*tables[k])[p[k]];
            o[k] = static_cast<char>(entry); // a CR before an LF, outside the Alphabet, decodes to itself
            if (entry >= Marked) [[unlikely]] {
                lacking += (entry & Lacking) ? 1 : 0;
                if (Lines && (entry & LineFeed)) {
                    lineEnded = true;
                    ++k;
                    break;
                }
            }
        }
        i += k;
        phase = lineEnded ? 0 : phase + k;
        if (phase == m_span)
            phase = 0;
    }
    m_phase = phase;
    m_lacking += lacking;
}

std::string KeyStream::text(std::string_view loweredKey, std::size_t length)
{
    std::string symbols;
    KeyStream stream(loweredKey);
    if (!stream.formed())
        return symbols;
    symbols.resize(length);
    for (char &symbol : symbols)
        symbol = stream.next();
    return symbols;
}

std::string EncodeMessage(std::string_view message, std::string_view key, const AlphabetSquare &square)
{
    // A key longer than the message contributes only its first symbols.
    MessageEncoder encoder(key.substr(0, std::min(key.size(), message.size())), square);
    std::string code(message.size(), '\0');
    encoder.encode(message, code.data());
    return code;
}

std::string DecodeMessage(std::string_view code, std::string_view key, const AlphabetSquare &square)
{
    MessageDecoder decoder(key.substr(0, std::min(key.size(), code.size())), square);
    std::string text(code.size(), '\0');
    decoder.decode(code, text.data());
    return text;
}

} // namespace encoder
