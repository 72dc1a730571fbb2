/*
 * Checks the path from a key typed as text to the number used as a key. StrToInt turns text into a
 * signed 32-bit integer or an empty optional, sixteenBitKey reduces such an integer to 0 to 65535,
 * and IntToStr writes an integer as decimal text. Two tables drive StrToInt, one of texts it
 * accepts with their values and one of texts it refuses; the other two functions are checked
 * directly with values at the edges of their ranges.
 */
#include "tovrin/core/key_text.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>

namespace {

struct AcceptedText
{
    // Becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char *name;
    std::string text;
    std::int32_t value;
};

// A row shows as its name, not as the bytes of its fields.
void PrintTo(const AcceptedText &row, std::ostream *out)
{
    *out << row.name;
}

class AcceptedKeyTextTest : public testing::TestWithParam<AcceptedText>
{
};

TEST_P(AcceptedKeyTextTest, ConvertsToItsValue)
{
    // An empty optional equals no integer, so a text wrongly refused fails here as a plain
    // mismatch.
    EXPECT_EQ(tovrin::StrToInt(GetParam().text), GetParam().value) << "'" << GetParam().text << "'";
}

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Decimal texts must lie within the signed range, but hex digits fill the 32 bits as a pattern:
// $80000000 is kMin and $FFFFFFFF is -1, although decimal 2147483648 is refused. Leading zeros do
// not count towards the eight hex digits, so 0x0000000012345678 is accepted.
INSTANTIATE_TEST_SUITE_P(
    KeyText, AcceptedKeyTextTest,
    testing::Values(
        AcceptedText{"Digits", "12", 12}, AcceptedText{"Zero", "0", 0}, AcceptedText{"LeadingSpaces", "   12", 12},
        AcceptedText{"PlusAndLeadingZeros", "+0012", 12}, AcceptedText{"Negative", "-7", -7},
        AcceptedText{"NegativeZero", "-0", 0}, AcceptedText{"SpacesThenSign", "  -65536", -65536},
        AcceptedText{"ManyLeadingZeros", "0000000000000000000042", 42}, AcceptedText{"Int32Max", "2147483647", kMax},
        AcceptedText{"Int32Min", "-2147483648", kMin}, AcceptedText{"DollarHex", "$1F", 31},
        AcceptedText{"LowerXHex", "x1F", 31}, AcceptedText{"UpperXMixedCaseDigits", "X1f", 31},
        AcceptedText{"ZeroXHex", "0x10", 16}, AcceptedText{"ZeroUpperXHex", "0X10", 16},
        AcceptedText{"SpacesThenHex", "  $ff", 255}, AcceptedText{"HexAllOnesIsMinusOne", "$FFFFFFFF", -1},
        AcceptedText{"HexTopBitIsInt32Min", "$80000000", kMin}, AcceptedText{"HexLargestPositive", "$7FFFFFFF", kMax},
        AcceptedText{"HexLeadingZerosDoNotCount", "0x0000000012345678", 0x12345678}, AcceptedText{"HexZero", "$0", 0}),
    [](const testing::TestParamInfo<AcceptedText> &row) { return std::string(row.param.name); });

struct RejectedText
{
    const char *name;
    std::string text;
};

// A row shows as its name, not as the bytes of its fields.
void PrintTo(const RejectedText &row, std::ostream *out)
{
    *out << row.name;
}

class RejectedKeyTextTest : public testing::TestWithParam<RejectedText>
{
};

TEST_P(RejectedKeyTextTest, IsNotAnInteger)
{
    EXPECT_EQ(tovrin::StrToInt(GetParam().text), std::nullopt) << "'" << GetParam().text << "'";
}

// Spaces may only lead, a sign may not go with a hex prefix, and nine significant hex digits are
// too many. Two literals are split on purpose: joined, the escape \xA0 would take in the 1 after
// it, and \0 would take in the 2. The explicit length 3 keeps the bytes after the zero, where a
// string built from the pointer alone would end at "1" and be accepted.
INSTANTIATE_TEST_SUITE_P(
    KeyText, RejectedKeyTextTest,
    testing::Values(RejectedText{"Empty", ""}, RejectedText{"SpacesOnly", "   "}, RejectedText{"TrailingSpace", "12 "},
                    RejectedText{"LeadingTab", "\t1"},
                    RejectedText{"LeadingNoBreakSpace", "\xA0"
                                                        "1"},
                    RejectedText{"SignOnly", "+"}, RejectedText{"MinusOnly", "-"},
                    RejectedText{"SpaceBetweenSignAndDigits", "- 1"}, RejectedText{"DoubleSign", "--1"},
                    RejectedText{"DollarOnly", "$"}, RejectedText{"ZeroXOnly", "0x"}, RejectedText{"XOnly", "X"},
                    RejectedText{"OneBeyondInt32Max", "2147483648"}, RejectedText{"OneBeyondInt32Min", "-2147483649"},
                    RejectedText{"FarBeyondRange", "99999999999999999999"},
                    RejectedText{"NineSignificantHexDigits", "$123456789"}, RejectedText{"SignBeforeHexPrefix", "-$1"},
                    RejectedText{"SignAfterHexPrefix", "$-1"}, RejectedText{"PlusBeforeZeroX", "+0x1"},
                    RejectedText{"NotAHexDigit", "$1G"}, RejectedText{"Exponent", "1e3"},
                    RejectedText{"DecimalPoint", "1.0"}, RejectedText{"ZeroBeforeHexPrefix", "00x1"},
                    RejectedText{"Letters", "abc"},
                    RejectedText{"EmbeddedZeroByte", std::string("1\0"
                                                                 "2",
                                                                 3)}),
    [](const testing::TestParamInfo<RejectedText> &row) { return std::string(row.param.name); });

TEST(KeyText, IntToStrWritesTheDecimalText)
{
    EXPECT_EQ(tovrin::IntToStr(0), "0");
    EXPECT_EQ(tovrin::IntToStr(31), "31");
    EXPECT_EQ(tovrin::IntToStr(-1), "-1");
    EXPECT_EQ(tovrin::IntToStr(kMax), "2147483647");
    // The magnitude of kMin is one more than kMax, so negating it in 32 bits before writing its
    // digits would overflow.
    EXPECT_EQ(tovrin::IntToStr(kMin), "-2147483648");
}

// Negative values wrap upwards instead of keeping their sign: -65537 is -2 * 65536 + 65535, which
// gives 65535, and kMin is -32768 * 65536, which gives 0.
TEST(KeyText, SixteenBitKeyIsTheValueModulo65536)
{
    EXPECT_EQ(tovrin::sixteenBitKey(0), 0);
    EXPECT_EQ(tovrin::sixteenBitKey(12345), 12345);
    EXPECT_EQ(tovrin::sixteenBitKey(65535), 65535);
    EXPECT_EQ(tovrin::sixteenBitKey(65536), 0);
    EXPECT_EQ(tovrin::sixteenBitKey(65536 * 7 + 3), 3);
    EXPECT_EQ(tovrin::sixteenBitKey(-1), 65535);
    EXPECT_EQ(tovrin::sixteenBitKey(-65536), 0);
    EXPECT_EQ(tovrin::sixteenBitKey(-65537), 65535);
    EXPECT_EQ(tovrin::sixteenBitKey(kMin), 0);
    EXPECT_EQ(tovrin::sixteenBitKey(kMax), 65535);
}

} // namespace
