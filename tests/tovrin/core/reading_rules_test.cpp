/*
 * Checks two rules for text that goes into an area. textFromFileBytes turns the bytes of a file
 * into area text, with every line break as CR LF and nothing from the first zero byte on.
 * fitsInArea then tells whether a text keeps within limits on its bytes, its lines and the length
 * of a line. Each rule has its own table, and the two do not depend on each other.
 */
#include "tovrin/core/area_capacity.h"
#include "tovrin/core/stored_text/reading_rules.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

using namespace std::string_literals;

struct ReadCase
{
    const char *name;
    std::string fileBytes;
    std::string areaText;
};

// A row shows as its name, not as the bytes of its fields.
void PrintTo(const ReadCase &row, std::ostream *out)
{
    *out << row.name;
}

class TextFromFileBytes : public testing::TestWithParam<ReadCase>
{
};

TEST_P(TextFromFileBytes, NormalisesLineBreaksAndCutsAtZero)
{
    EXPECT_EQ(tovrin::textFromFileBytes(GetParam().fileBytes), GetParam().areaText);
}

// A CR takes an LF right after it into the same break, and any other CR or LF is a break by
// itself: "\n\r\r\n\r" is LF, CR, CR LF, CR, so four breaks. In LoneCrBeforeZero the CR still
// becomes CR LF, while the LF behind the zero is not read. Rows with a zero byte need the s
// suffix, since a plain literal would end there.
INSTANTIATE_TEST_SUITE_P(Reading, TextFromFileBytes,
                         testing::Values(ReadCase{"Empty", "", ""}, ReadCase{"CrLfKept", "a\r\nb\r\n", "a\r\nb\r\n"},
                                         ReadCase{"LfOnly", "a\nb\n", "a\r\nb\r\n"},
                                         ReadCase{"CrOnly", "a\rb\r", "a\r\nb\r\n"},
                                         ReadCase{"NoFinalBreak", "a\nb", "a\r\nb"},
                                         ReadCase{"Mixed", "a\r\nb\rc\nd\n\re", "a\r\nb\r\nc\r\nd\r\n\r\ne"},
                                         ReadCase{"CrCrLfIsTwoBreaks", "a\r\r\nb", "a\r\n\r\nb"},
                                         ReadCase{"LfCrIsTwoBreaks", "a\n\rb", "a\r\n\r\nb"},
                                         ReadCase{"OnlyBreaks", "\n\r\r\n\r", "\r\n\r\n\r\n\r\n"},
                                         ReadCase{"ZeroCutsTheText", "ab\0cd\ne"s, "ab"},
                                         ReadCase{"ZeroFirstGivesEmpty", "\0abc"s, ""},
                                         ReadCase{"Utf16ShowsFirstCharacter", "H\0i\0\n\0"s, "H"},
                                         ReadCase{"LoneCrBeforeZero", "a\r\0\n"s, "a\r\n"},
                                         ReadCase{"HighBytesKept", "\xff\x80\x7f\t\x1a", "\xff\x80\x7f\t\x1a"}),
                         [](const testing::TestParamInfo<ReadCase> &row) { return std::string(row.param.name); });

} // namespace

namespace {

struct CapacityCase
{
    const char *name;
    std::string text;
    bool fits;
};

class FitsInArea : public testing::TestWithParam<CapacityCase>
{
};

// A small capacity: 12 bytes, 3 lines, lines of 4 bytes.
TEST_P(FitsInArea, HoldsEachLimitExactly)
{
    // The limits stand in the order bytes, lines, bytes in a line.
    EXPECT_EQ(tovrin::fitsInArea(GetParam().text, {12, 3, 4}), GetParam().fits);
}

// Line breaks count towards the bytes but not towards a line's length: "abcd\r\nefgh\r\n" is 4 + 2
// + 4 + 2 = 12 bytes in two lines of 4. Each refused row goes over just one limit, so it fails if
// that check is lost; "a\r\nb\r\nc\r\nd", for one, has 10 bytes but four lines.
INSTANTIATE_TEST_SUITE_P(Limits, FitsInArea,
                         testing::Values(CapacityCase{"Empty", "", true},
                                         CapacityCase{"AtEveryLimit", "abcd\r\nefgh\r\n", true},
                                         CapacityCase{"OneByteTooMany", "abcd\r\nefgh\r\nx", false},
                                         CapacityCase{"ThreeLinesFinalBreakIsNoLine", "a\r\nb\r\nc\r\n", true},
                                         CapacityCase{"FourLines", "a\r\nb\r\nc\r\nd", false},
                                         CapacityCase{"FourEmptyLines", "\r\n\r\n\r\n\r\n", false},
                                         CapacityCase{"LongestLineLast", "a\r\nabcd", true},
                                         CapacityCase{"LineTooLongFirst", "abcde\r\n", false},
                                         CapacityCase{"LineTooLongLast", "a\r\nabcde", false}),
                         [](const testing::TestParamInfo<CapacityCase> &row) { return std::string(row.param.name); });

} // namespace
