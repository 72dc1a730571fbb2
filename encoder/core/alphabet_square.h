#pragma once

#include "encoder/core/alphabet.h"

#include <array>
#include <cstdint>

namespace encoder {

// The 34 x 34 square of rotated alphabets: once built, the cell in row r and column c (both from 0) holds the
// Alphabet symbol of index (r + c) mod 34. Before it is built every cell is the byte 0x00 and every search
// yields 0.
//
// Searches and cells use numbers from 1 to 34, 0 standing for none. A search yields 0 for a byte that is not an
// Alphabet symbol. cell() and columnNumberInRow() accept numbers from 1 to 34 only and throw std::out_of_range
// otherwise: 0 names no row or column.
class AlphabetSquare
{
public:
    static constexpr int Size = AlphabetLength;

    // Fills the square row by row, each row the one above rotated left by one place. Building again gives
    // the same cells.
    void build();
    bool isBuilt() const { return m_built; }

    // The cell in row `row` and column `column`, both counted from 0; throws std::out_of_range outside 0..33.
    char cellAt(int row, int column) const;

    // The number of the row whose cell in column number 1 holds the symbol.
    int rowNumber(char symbol) const { return m_rowNumber[index(symbol)]; }
    // The number of the column whose cell in row number 1 holds the symbol.
    int columnNumber(char symbol) const { return m_columnNumber[index(symbol)]; }
    // The number of the column whose cell in row number `row` holds the symbol.
    int columnNumberInRow(int row, char symbol) const
    {
        checkNumber(row);
        return m_columnInRow[static_cast<std::size_t>(row - 1)][index(symbol)];
    }
    // The cell at row number `row` and column number `column`.
    char cell(int row, int column) const
    {
        checkNumber(row);
        checkNumber(column);
        return m_cells[static_cast<std::size_t>((row - 1) * Size + (column - 1))];
    }

private:
    static std::size_t index(char symbol) { return static_cast<unsigned char>(symbol); }
    static void checkNumber(int number)
    {
        if (number < 1 || number > Size)
            throwBadNumber(number);
    }
    [[noreturn]] static void throwBadNumber(int number);
    void recordSearches();

    std::array<char, Size * Size> m_cells{}; // row after row
    bool m_built = false;
    // What the searches over the built cells find for each byte, read off once so that coding a symbol costs
    // a lookup instead of a scan of 34 cells.
    std::array<std::uint8_t, 256> m_rowNumber{};
    std::array<std::uint8_t, 256> m_columnNumber{};
    std::array<std::array<std::uint8_t, 256>, Size> m_columnInRow{};
};

// Fills the program's one square. The encoder window calls it once while it is created; coding reads it.
void BuildAlphabetSquare();

// The program's one square: empty until BuildAlphabetSquare has run, then built for the program's life.
const AlphabetSquare &alphabetSquare();

} // namespace encoder
