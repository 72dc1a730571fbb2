#include "coding.h"

#include "lowering.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace encoder {

namespace {

// Coding a position is a pure function of its number from the key stream (0 to 34) and its raw input byte, except
// for an encoded message symbol outside the Alphabet, which needs the last earlier row number. The tables below
// hold that function for every byte, worked out once per number through the square's own searches and cells, so
// the loop over a long text does one lookup per symbol.

// Encoding with a given column number: the code byte for a raw message byte, or, for a byte whose lowered form
// is outside the Alphabet, that lowered byte marked, as its code depends on the row number found earlier.
constexpr std::uint16_t OutsideAlphabet = 0x100;
using EncodeTable = std::array<std::uint16_t, 256>;
// Decoding in a given row number: the decoded byte for a raw code byte.
using DecodeTable = std::array<char, 256>;

class EncodeTables
{
public:
    explicit EncodeTables(const AlphabetSquare &square) : m_square(square) {}

    const EncodeTable &withColumn(int column)
    {
        auto &table = m_tables[static_cast<std::size_t>(column)];
        if (!table) {
            table = std::make_unique<EncodeTable>();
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
                (*table)[static_cast<std::size_t>(byte)] = entry;
            }
        }
        return *table;
    }

private:
    const AlphabetSquare &m_square;
    std::array<std::unique_ptr<EncodeTable>, AlphabetSquare::Size + 1> m_tables;
};

class DecodeTables
{
public:
    explicit DecodeTables(const AlphabetSquare &square) : m_square(square) {}

    const DecodeTable &inRow(int row)
    {
        auto &table = m_tables[static_cast<std::size_t>(row)];
        if (!table) {
            table = std::make_unique<DecodeTable>();
            const auto &lower = windows1251LowerCaseTable();
            for (int byte = 0; byte < 256; ++byte) {
                const char symbol = lower[static_cast<std::size_t>(byte)];
                const int column = row != 0 ? m_square.columnNumberInRow(row, symbol) : 0;
                (*table)[static_cast<std::size_t>(byte)] = column != 0 ? m_square.cell(1, column) : symbol;
            }
        }
        return *table;
    }

private:
    const AlphabetSquare &m_square;
    std::array<std::unique_ptr<DecodeTable>, AlphabetSquare::Size + 1> m_tables;
};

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

} // namespace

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
    const std::string loweredKey = lowerWindows1251(key.substr(0, std::min(key.size(), message.size())));
    KeyStream stream(loweredKey);
    // No key stream: no column number is ever found, so every position keeps its own symbol.
    if (!stream.formed())
        return lowerWindows1251(message);

    // The stream repeats the key, so its column numbers repeat too, from the second round on: the first round
    // starts from no number, every later one from the number the round before ended with.
    const std::size_t period = loweredKey.size();
    const std::vector<int> firstRound = columnNumbers(square, stream, period, 0);
    const std::vector<int> laterRounds = columnNumbers(square, stream, period, firstRound.back());

    EncodeTables tables(square);
    std::vector<const EncodeTable *> firstTables(period);
    std::vector<const EncodeTable *> laterTables(period);
    for (std::size_t j = 0; j < period; ++j) {
        firstTables[j] = &tables.withColumn(firstRound[j]);
        laterTables[j] = &tables.withColumn(laterRounds[j]);
    }

    const char *const lower = windows1251LowerCaseTable().data();
    const auto *const in = reinterpret_cast<const unsigned char *>(message.data());
    std::string code(message.size(), '\0');
    char *const out = code.data(); // a char store may alias anything; keep the buffer's address in a register
    // The row number of the last message symbol in the Alphabet before the current position. It is brought up
    // to date only where it is needed, at a symbol outside the Alphabet: there the previous symbol is either in
    // the Alphabet, or outside it and so brought the number up to date itself.
    int row = 0;
    for (std::size_t start = 0; start < message.size(); start += period) {
        const bool first = start == 0;
        const EncodeTable *const *const roundTables = first ? firstTables.data() : laterTables.data();
        const int *const columns = first ? firstRound.data() : laterRounds.data();
        const std::size_t end = std::min(message.size() - start, period);
        for (std::size_t j = 0; j < end; ++j) {
            const std::size_t i = start + j;
            const std::uint16_t entry = (*roundTables[j])[in[i]];
            if (!(entry & OutsideAlphabet)) [[likely]] {
                out[i] = static_cast<char>(entry);
                continue;
            }
            if (i > 0)
                if (const int found = square.rowNumber(lower[in[i - 1]]))
                    row = found;
            out[i] = row != 0 && columns[j] != 0 ? square.cell(row, columns[j]) : static_cast<char>(entry);
        }
    }
    return code;
}

std::string DecodeMessage(std::string_view code, std::string_view key, const AlphabetSquare &square)
{
    const std::string loweredKey = lowerWindows1251(key.substr(0, std::min(key.size(), code.size())));
    KeyStream stream(loweredKey);
    // No key stream: no row number is ever found, so every position keeps its own symbol.
    if (!stream.formed())
        return lowerWindows1251(code);

    // Both numbers start again at every position, so each key position decodes through one table.
    const std::size_t period = loweredKey.size();
    DecodeTables tables(square);
    std::vector<const DecodeTable *> roundTables(period);
    for (const DecodeTable *&table : roundTables)
        table = &tables.inRow(square.rowNumber(stream.next()));

    const auto *const in = reinterpret_cast<const unsigned char *>(code.data());
    std::string text(code.size(), '\0');
    char *const out = text.data();
    for (std::size_t start = 0; start < code.size(); start += period) {
        const std::size_t end = std::min(code.size() - start, period);
        for (std::size_t j = 0; j < end; ++j)
            out[start + j] = (*roundTables[j])[in[start + j]];
    }
    return text;
}

} // namespace encoder
