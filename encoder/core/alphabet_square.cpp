/*
 * Fills the square of rotated alphabets and records where each byte is found in it. build() writes
 * the cells, then has recordSearches() scan them into the tables that the header's searches read.
 * BuildAlphabetSquare() does this for the one program-wide instance, which alphabetSquare() hands
 * out read-only.
 */
#include "encoder/core/alphabet_square.h"

#include <stdexcept>
#include <string>

namespace encoder {

namespace {

AlphabetSquare &programSquare()
{
    static AlphabetSquare square;
    return square;
}

} // namespace

void AlphabetSquare::build()
{
    const auto at = [this](int row, int column) -> char & {
        return m_cells[static_cast<std::size_t>(row * Size + column)];
    };
    for (int column = 0; column < Size; ++column)
        at(0, column) = Alphabet[static_cast<std::size_t>(column)];
    for (int row = 0; row + 1 < Size; ++row) {
        for (int column = 1; column < Size; ++column)
            at(row + 1, column - 1) = at(row, column);
        // The symbol pushed out on the left comes back on the right: row 1 ends with the space,
        // index (1 + 33) mod 34 = 0.
        at(row + 1, Size - 1) = at(row, 0);
    }
    m_built = true;
    // Has to follow the fill, as it reads the finished cells.
    recordSearches();
}

char AlphabetSquare::cellAt(int row, int column) const
{
    if (row < 0 || row >= Size || column < 0 || column >= Size)
        throw std::out_of_range("no cell (" + std::to_string(row) + ", " + std::to_string(column) + ")");
    return m_cells[static_cast<std::size_t>(row * Size + column)];
}

void AlphabetSquare::throwBadNumber(int number)
{
    throw std::out_of_range("no row or column number " + std::to_string(number));
}

void AlphabetSquare::recordSearches()
{
    for (int byte = 0; byte < 256; ++byte) {
        // The cells are char too, so bytes from 0x80 up compare equal whether char is signed or
        // not.
        const char symbol = static_cast<char>(byte);
        const auto slot = static_cast<std::size_t>(byte);
        m_rowNumber[slot] = 0;
        m_columnNumber[slot] = 0;
        for (int i = 0; i < Size; ++i) {
            if (cellAt(i, 0) == symbol)
                m_rowNumber[slot] = static_cast<std::uint8_t>(i + 1);
            if (cellAt(0, i) == symbol)
                m_columnNumber[slot] = static_cast<std::uint8_t>(i + 1);
        }
        for (int row = 0; row < Size; ++row) {
            auto &found = m_columnInRow[static_cast<std::size_t>(row)][slot];
            found = 0;
            for (int column = 0; column < Size; ++column)
                if (cellAt(row, column) == symbol)
                    found = static_cast<std::uint8_t>(column + 1);
        }
    }
}

void BuildAlphabetSquare()
{
    programSquare().build();
}

const AlphabetSquare &alphabetSquare()
{
    return programSquare();
}

} // namespace encoder
