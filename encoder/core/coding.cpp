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

// In an encoding table: the lowered byte of a message byte outside the Alphabet, marked, as its code depends on
// the row number found earlier.
constexpr std::uint16_t OutsideAlphabet = 0x100;

// The column numbers the key stream gives its first `count` positions: a symbol outside the Alphabet keeps the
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

void lowerInto(std::string_view text, char *out)
{
    const char *const table = windows1251LowerCaseTable().data();
    const char *const in = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = table[static_cast<unsigned char>(in[i])];
}

} // namespace

MessageEncoder::MessageEncoder(std::string_view key, const AlphabetSquare &square) : m_square(square)
{
    const std::string loweredKey = lowerWindows1251(key);
    KeyStream stream(loweredKey);
    // No key stream: no column number is ever found, so every position keeps its own symbol.
    if (!stream.formed())
        return;
    // The stream repeats the key, so its column numbers repeat too, from the second round on: the first round
    // starts from no number, every later one from the number the round before ended with.
    m_period = loweredKey.size();
    m_firstColumns = columnNumbers(square, stream, m_period, 0);
    m_laterColumns = columnNumbers(square, stream, m_period, m_firstColumns.back());
    m_firstTables.resize(m_period);
    m_laterTables.resize(m_period);
    for (std::size_t j = 0; j < m_period; ++j) {
        m_firstTables[j] = &tableWithColumn(m_firstColumns[j]);
        m_laterTables[j] = &tableWithColumn(m_laterColumns[j]);
    }
}

// Encoding with a given column number: the code byte for a raw message byte, or, for a byte whose lowered form
// is outside the Alphabet, that lowered byte marked OutsideAlphabet.
const MessageEncoder::Table &MessageEncoder::tableWithColumn(int column)
{
    const auto index = static_cast<std::size_t>(column);
    Table &table = m_tables[index];
    if (m_built[index])
        return table;
    m_built[index] = true;
    const auto &lower = windows1251LowerCaseTable();
    for (int byte = 0; byte < 256; ++byte) {
        const char symbol = lower[static_cast<std::size_t>(byte)];
        const auto symbolByte = static_cast<unsigned char>(symbol);
        const int row = m_square.rowNumber(symbol);
        std::uint16_t entry = symbolByte;
        if (row == 0)
            entry |= OutsideAlphabet;
        else if (column != 0)
            entry = static_cast<unsigned char>(m_square.cell(row, column));
        table[static_cast<std::size_t>(byte)] = entry;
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
    if (m_period == 0) {
        lowerInto(piece, out);
        return;
    }
    const char *const lower = windows1251LowerCaseTable().data();
    const auto *const in = reinterpret_cast<const unsigned char *>(piece.data());
    // The row number of the last message symbol in the Alphabet before the current position is brought up to
    // date only where it is needed, at a symbol outside the Alphabet: there the previous symbol is either in
    // the Alphabet, or outside it and so brought the number up to date itself.
    int row = m_row;
    int previous = m_previous;
    std::size_t i = 0;
    while (i < piece.size()) {
        const Table *const *const roundTables = m_firstRound ? m_firstTables.data() : m_laterTables.data();
        const int *const columns = m_firstRound ? m_firstColumns.data() : m_laterColumns.data();
        const std::size_t end = std::min(piece.size() - i, m_period - m_phase);
        for (std::size_t k = 0; k < end; ++k) {
            const std::size_t j = m_phase + k;
            const unsigned char byte = in[i + k]; // read before the write: out may be the piece
            const std::uint16_t entry = (*roundTables[j])[byte];
            if (!(entry & OutsideAlphabet)) [[likely]] {
                out[i + k] = static_cast<char>(entry);
            } else {
                if (previous >= 0)
                    if (const int found = m_square.rowNumber(lower[previous]))
                        row = found;
                out[i + k] = row != 0 && columns[j] != 0 ? m_square.cell(row, columns[j]) : static_cast<char>(entry);
            }
            previous = byte;
        }
        i += end;
        m_phase += end;
        if (m_phase == m_period) {
            m_phase = 0;
            m_firstRound = false;
        }
    }
    m_row = row;
    m_previous = previous;
}

MessageDecoder::MessageDecoder(std::string_view key, const AlphabetSquare &square)
{
    const std::string loweredKey = lowerWindows1251(key);
    KeyStream stream(loweredKey);
    // No key stream: no row number is ever found, so every position keeps its own symbol.
    if (!stream.formed())
        return;
    // Both numbers start again at every position, so each key position decodes through one table: decoding in
    // a given row number, the decoded byte for a raw code byte.
    m_period = loweredKey.size();
    m_tables.resize(AlphabetSquare::Size + 1);
    std::array<bool, AlphabetSquare::Size + 1> built{};
    const auto &lower = windows1251LowerCaseTable();
    m_byPhase.resize(m_period);
    for (std::size_t j = 0; j < m_period; ++j) {
        const int row = square.rowNumber(stream.next());
        Table &table = m_tables[static_cast<std::size_t>(row)];
        if (!built[static_cast<std::size_t>(row)]) {
            built[static_cast<std::size_t>(row)] = true;
            for (int byte = 0; byte < 256; ++byte) {
                const char symbol = lower[static_cast<std::size_t>(byte)];
                const int column = row != 0 ? square.columnNumberInRow(row, symbol) : 0;
                table[static_cast<std::size_t>(byte)] = column != 0 ? square.cell(1, column) : symbol;
            }
        }
        m_byPhase[j] = &table;
    }
}

void MessageDecoder::decode(std::string_view piece, char *out)
{
    if (m_period == 0) {
        lowerInto(piece, out);
        return;
    }
    const auto *const in = reinterpret_cast<const unsigned char *>(piece.data());
    std::size_t i = 0;
    while (i < piece.size()) {
        const std::size_t end = std::min(piece.size() - i, m_period - m_phase);
        const Table *const *const tables = m_byPhase.data() + m_phase;
        for (std::size_t k = 0; k < end; ++k)
            out[i + k] = (*tables[k])[in[i + k]];
        i += end;
        m_phase = (m_phase + end) % m_period;
    }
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
