/*
 * Checks the 34 by 34 square the coding looks symbols up in: its cells, its searches and its
 * errors. Most tests build a square of their own through builtSquare and read it back by rows and
 * columns, so they do not depend on one another; only the last one touches the square the program
 * shares. Two ways of addressing meet here: cellAt takes indexes from 0 to 33, while cell and the
 * searches use numbers from 1 to 34, which leaves 0 free to mean "not found".
 */
#include "encoder/core/alphabet_square.h"
#include "tests/encoder/cp1251_text.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

using encoder::Alphabet;
using encoder::AlphabetSquare;
using encoder_testing::cp1251;

constexpr int N = AlphabetSquare::Size;

AlphabetSquare builtSquare()
{
    AlphabetSquare square;
    square.build();
    return square;
}

std::string row(const AlphabetSquare &square, int r)
{
    std::string cells;
    for (int c = 0; c < N; ++c)
        cells.push_back(square.cellAt(r, c));
    return cells;
}

std::string column(const AlphabetSquare &square, int c)
{
    std::string cells;
    for (int r = 0; r < N; ++r)
        cells.push_back(square.cellAt(r, c));
    return cells;
}

// Takes its argument by value because it sorts it. Comparing the sorted strings catches a missing
// symbol, a repeated one and a foreign one alike.
bool isPermutationOfAlphabet(std::string cells)
{
    std::string alphabet(Alphabet);
    std::sort(cells.begin(), cells.end());
    std::sort(alphabet.begin(), alphabet.end());
    return cells == alphabet;
}

TEST(Alphabet, IsTheSpaceThenTheLowercaseLettersWithYoAfterYe)
{
    // In Windows-1251 ё lies outside the unbroken run from а to я, so a symbol's index cannot be
    // had from its byte value alone; the order checked here is what the codes are worked out from.
    EXPECT_EQ(std::string(Alphabet), cp1251(" абвгдеёжзийклмнопрстуфхцчшщъыьэюя"));
}

TEST(AlphabetSquare, IsEmptyUntilBuilt)
{
    const AlphabetSquare square;
    EXPECT_FALSE(square.isBuilt());
    for (int r = 0; r < N; ++r)
        EXPECT_EQ(row(square, r), std::string(N, '\0'));
    // The zero byte matters most here: the empty cells hold it, yet searching for it still has to
    // give 0 rather than the first cell.
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(square.rowNumber(static_cast<char>(byte)), 0) << byte;
        EXPECT_EQ(square.columnNumber(static_cast<char>(byte)), 0) << byte;
    }
}

TEST(AlphabetSquare, FirstRowAndFirstColumnAreTheAlphabet)
{
    const AlphabetSquare square = builtSquare();
    EXPECT_TRUE(square.isBuilt());
    EXPECT_EQ(row(square, 0), Alphabet);
    EXPECT_EQ(column(square, 0), Alphabet);
}

TEST(AlphabetSquare, CornerCells)
{
    const AlphabetSquare square = builtSquare();
    // These are indexes from 0, and a cell holds the symbol at (r + c) mod 34: 0 + 33 gives я, 1 +
    // 33 = 34 wraps to the space, and 33 + 33 = 66 leaves 32, which is ю.
    EXPECT_EQ(square.cellAt(0, 33), cp1251("я")[0]);
    EXPECT_EQ(square.cellAt(1, 33), ' ');
    EXPECT_EQ(square.cellAt(33, 33), cp1251("ю")[0]);
}

TEST(AlphabetSquare, EachRowIsTheOneAboveRotatedLeft)
{
    const AlphabetSquare square = builtSquare();
    // Starts at 1 because row 0 has none above it; that row is pinned to the Alphabet by its own
    // test, and together the two fix every cell.
    for (int r = 1; r < N; ++r) {
        std::string above = row(square, r - 1);
        std::rotate(above.begin(), above.begin() + 1, above.end());
        EXPECT_EQ(row(square, r), above) << "row " << r;
    }
}

TEST(AlphabetSquare, RowsAndColumnsArePermutationsAndTheSquareIsSymmetric)
{
    const AlphabetSquare square = builtSquare();
    for (int i = 0; i < N; ++i) {
        EXPECT_TRUE(isPermutationOfAlphabet(row(square, i))) << "row " << i;
        EXPECT_TRUE(isPermutationOfAlphabet(column(square, i))) << "column " << i;
        // Row i equals column i because a cell depends only on the sum of its row and column.
        EXPECT_EQ(row(square, i), column(square, i)) << i;
    }
}

TEST(AlphabetSquare, CellByNumbersHoldsTheSymbolOfTheSummedIndex)
{
    const AlphabetSquare square = builtSquare();
    // Both numbers start at 1, hence the 2 taken off: cell(2, 34) is index 34 mod 34 = 0, the
    // space.
    for (int r = 1; r <= N; ++r)
        for (int c = 1; c <= N; ++c)
            ASSERT_EQ(square.cell(r, c), Alphabet[static_cast<std::size_t>((r + c - 2) % N)]) << r << ", " << c;
}

TEST(AlphabetSquare, BuildingAgainGivesTheSameCells)
{
    AlphabetSquare square = builtSquare();
    // The copy has to be taken before the second build, or there would be nothing unchanged to
    // compare with.
    const AlphabetSquare once = square;
    square.build();
    for (int r = 0; r < N; ++r)
        EXPECT_EQ(row(square, r), row(once, r));
}

TEST(AlphabetSquare, NumberZeroAndOutsideNamesNoCell)
{
    const AlphabetSquare square = builtSquare();
    // For numbers both 0 and 35 are out of range; for the indexes of cellAt below, 34 and -1 are.
    // A bad row throws, whereas a symbol that is not in a good row gives 0.
    EXPECT_THROW(square.cell(0, 1), std::out_of_range);
    EXPECT_THROW(square.cell(1, 0), std::out_of_range);
    EXPECT_THROW(square.cell(35, 1), std::out_of_range);
    EXPECT_THROW(square.columnNumberInRow(0, ' '), std::out_of_range);
    EXPECT_THROW(square.columnNumberInRow(35, ' '), std::out_of_range);
    EXPECT_THROW(square.cellAt(34, 0), std::out_of_range);
    EXPECT_THROW(square.cellAt(0, -1), std::out_of_range);
}

struct SearchCase
{
    const char *name;
    const char *symbol; // UTF-8, one character
    // Counted from 1 in the Alphabet's order; 0 when the symbol is not in it.
    int number;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const SearchCase &row, std::ostream *out)
{
    *out << row.name;
}

class SymbolSearch : public testing::TestWithParam<SearchCase>
{
};

TEST_P(SymbolSearch, RowAndColumnNumberAreTheSymbolsNumber)
{
    const AlphabetSquare square = builtSquare();
    // The table is in UTF-8, where a Cyrillic letter takes two bytes, so it is converted before
    // its single byte is taken.
    const char symbol = cp1251(GetParam().symbol).at(0);
    EXPECT_EQ(square.rowNumber(symbol), GetParam().number);
    EXPECT_EQ(square.columnNumber(symbol), GetParam().number);
}

// Capitals give 0 because the square does not fold case; a text has to be lowered before its
// symbols are looked up.
INSTANTIATE_TEST_SUITE_P(Symbols, SymbolSearch,
                         testing::Values(SearchCase{"Space", " ", 1}, SearchCase{"SmallA", "а", 2},
                                         SearchCase{"SmallYe", "е", 7}, SearchCase{"SmallYo", "ё", 8},
                                         SearchCase{"SmallZhe", "ж", 9}, SearchCase{"SmallYa", "я", 34},
                                         SearchCase{"CapitalYo", "Ё", 0}, SearchCase{"CapitalA", "А", 0},
                                         SearchCase{"Digit", "7", 0}, SearchCase{"LatinLetter", "a", 0},
                                         SearchCase{"Punctuation", ",", 0}),
                         [](const testing::TestParamInfo<SearchCase> &row) { return row.param.name; });

TEST(SymbolSearch, ZeroByteIsNotFound)
{
    const AlphabetSquare square = builtSquare();
    EXPECT_EQ(square.rowNumber('\0'), 0);
    EXPECT_EQ(square.columnNumber('\0'), 0);
    EXPECT_EQ(square.columnNumberInRow(1, '\0'), 0);
}

TEST(SymbolSearchWithinRow, FirstSymbolIsColumnOneAndLastIsColumn34)
{
    const AlphabetSquare square = builtSquare();
    for (int r = 1; r <= N; ++r) {
        EXPECT_EQ(square.columnNumberInRow(r, square.cell(r, 1)), 1) << "row " << r;
        EXPECT_EQ(square.columnNumberInRow(r, square.cell(r, N)), N) << "row " << r;
    }
}

// The second + N is needed because the remainder of a negative number is negative in C++. For row
// 3 and the space, index 0: -2 + 34 = 32, plus 1 is column 33, and cell(3, 33) is indeed index 34
// mod 34 = 0.
TEST(SymbolSearchWithinRow, FollowsTheIndexDifference)
{
    const AlphabetSquare square = builtSquare();
    for (int r = 1; r <= N; ++r)
        for (int i = 0; i < N; ++i)
            ASSERT_EQ(square.columnNumberInRow(r, Alphabet[static_cast<std::size_t>(i)]),
                      ((i - (r - 1)) % N + N) % N + 1)
                << "row " << r << ", index " << i;
}

TEST(SymbolSearchWithinRow, OutsideTheAlphabetIsNotFoundInAnyRow)
{
    const AlphabetSquare square = builtSquare();
    for (const char symbol : cp1251("ЁЯA9."))
        for (int r = 1; r <= N; ++r)
            EXPECT_EQ(square.columnNumberInRow(r, symbol), 0) << "row " << r;
}

// Building through the free function has to fill the very object that alphabetSquare() returns,
// since the coding functions use it when no square is passed.
TEST(ProgramSquare, IsBuiltByBuildAlphabetSquare)
{
    encoder::BuildAlphabetSquare();
    EXPECT_TRUE(encoder::alphabetSquare().isBuilt());
    EXPECT_EQ(row(encoder::alphabetSquare(), 0), Alphabet);
}

} // namespace
