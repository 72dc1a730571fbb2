/*
 * Checks the Windows-1251 lower-case table and the text function lowerWindows1251. Chosen bytes
 * are compared with their expected small letters, then two loops over all 256 byte values test the
 * table as a whole: how many entries change, and that a lowered byte stays as it is. The text
 * function is tested on a mixed string converted from UTF-8 and back.
 */
#include "encoder/core/lowering.h"
#include "tests/encoder/cp1251_text.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

using encoder::lowerWindows1251;
using encoder::windows1251LowerCaseTable;

// The cast keeps 0xE0 equal to 224 in the int comparisons below, whatever the sign of the table's
// elements.
unsigned char lowered(unsigned char byte)
{
    return static_cast<unsigned char>(windows1251LowerCaseTable()[byte]);
}

struct LowerCase
{
    const char *name;
    unsigned char byte;
    unsigned char expected;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const LowerCase &row, std::ostream *out)
{
    *out << row.name;
}

class LowerCaseTable : public testing::TestWithParam<LowerCase>
{
};

TEST_P(LowerCaseTable, MapsTheByte)
{
    // The braces widen to int, so a failure prints numbers rather than raw characters.
    EXPECT_EQ(int{lowered(GetParam().byte)}, int{GetParam().expected});
}

// Capitals lie at no single distance from their small letters: 0xC0 to 0xE0 is 32, 0x80 to 0x90 is
// 16, 0xBD to 0xBE is 1. Rows ending in Stays hold bytes that must map to themselves.
INSTANTIATE_TEST_SUITE_P(Windows1251, LowerCaseTable,
                         testing::Values(LowerCase{"CapitalA", 0xC0, 0xE0}, LowerCase{"CapitalYa", 0xDF, 0xFF},
                                         LowerCase{"CapitalYo", 0xA8, 0xB8}, LowerCase{"CapitalDje", 0x80, 0x90},
                                         LowerCase{"CapitalGje", 0x81, 0x83}, LowerCase{"CapitalGheUpturn", 0xA5, 0xB4},
                                         LowerCase{"CapitalDze", 0xBD, 0xBE},
                                         LowerCase{"CapitalByelorussianI", 0xB2, 0xB3},
                                         LowerCase{"CapitalYi", 0xAF, 0xBF}, LowerCase{"CapitalJe", 0xA3, 0xBC},
                                         LowerCase{"CapitalShortU", 0xA1, 0xA2}, LowerCase{"CapitalDzhe", 0x8F, 0x9F},
                                         LowerCase{"LatinCapitalA", 'A', 'a'}, LowerCase{"LatinCapitalZ", 'Z', 'z'},
                                         LowerCase{"SmallYoStays", 0xB8, 0xB8}, LowerCase{"SmallYaStays", 0xFF, 0xFF},
                                         LowerCase{"SpaceStays", ' ', ' '}, LowerCase{"DigitStays", '5', '5'},
                                         LowerCase{"MicroSignStays", 0xB5, 0xB5},
                                         LowerCase{"UndefinedByteStays", 0x98, 0x98},
                                         LowerCase{"ZeroByteStays", 0x00, 0x00}),
                         [](const testing::TestParamInfo<LowerCase> &row) { return row.param.name; });

TEST(LowerCaseTable, ChangesExactlyTheCapitalsOfTheCodePage)
{
    // 32 Russian capitals, Ё, 26 Latin capitals and 14 other Cyrillic capitals.
    int changed = 0;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int byte = 0; byte < 256; ++byte)
        if (lowered(static_cast<unsigned char>(byte)) != byte)
            ++changed;
    EXPECT_EQ(changed, 73);
}

TEST(LowerCaseTable, LoweringTwiceIsLoweringOnce)
{
    for (int byte = 0; byte < 256; ++byte) {
        // For example, 0xC0 gives 0xE0, and 0xE0 must then give 0xE0 again.
        const unsigned char once = lowered(static_cast<unsigned char>(byte));
        EXPECT_EQ(lowered(once), once) << byte;
    }
}

TEST(LowerWindows1251, LowersACopyOfTheSameLength)
{
    const std::string text = encoder_testing::cp1251("Ёлка, ПРИВЕТ, Hello 42!");
    EXPECT_EQ(encoder_testing::utf8(lowerWindows1251(text)), "ёлка, привет, hello 42!");
    EXPECT_EQ(encoder_testing::utf8(text), "Ёлка, ПРИВЕТ, Hello 42!");
    EXPECT_EQ(lowerWindows1251(""), "");
}

} // namespace
