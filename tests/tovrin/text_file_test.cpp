#include "text_file.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::string_literals;

struct ReadCase
{
    const char *name;
    std::string fileBytes;
    std::string areaText;
};

class TextFromFileBytes : public testing::TestWithParam<ReadCase>
{
};

TEST_P(TextFromFileBytes, NormalisesLineBreaksAndCutsAtZero)
{
    EXPECT_EQ(tovrin::textFromFileBytes(GetParam().fileBytes), GetParam().areaText);
}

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

struct UnreadableCase
{
    const char *name;
    std::string areaText;
    std::size_t lines;
};

class LinesNotReadBackUnchanged : public testing::TestWithParam<UnreadableCase>
{
};

TEST_P(LinesNotReadBackUnchanged, CountsSpoiltLines)
{
    EXPECT_EQ(tovrin::linesNotReadBackUnchanged(GetParam().areaText), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Counting, LinesNotReadBackUnchanged,
    testing::Values(UnreadableCase{"Empty", "", 0}, UnreadableCase{"PlainLines", "ab\r\ncd\r\n", 0},
                    UnreadableCase{"EmptyLines", "\r\n\r\n", 0}, UnreadableCase{"ZeroInLine", "a\0b\r\ncd\r\n"s, 1},
                    UnreadableCase{"LoneCr", "a\rb\r\n", 1}, UnreadableCase{"LoneLf", "ab\r\nc\nd", 1},
                    UnreadableCase{"CrEndingALine", "a\r\r\nb\r\n", 1},
                    UnreadableCase{"LfStartingALine", "a\r\n\nb\r\n", 1},
                    UnreadableCase{"LastLineWithoutBreak", "ab\r\nc\0"s, 1},
                    UnreadableCase{"TextEndingInLoneCr", "ab\r", 1},
                    UnreadableCase{"SeveralBytesOneLine",
                                   "\0\r\n"s
                                   "x\n\r\0y\r\n"s,
                                   2},
                    UnreadableCase{"ThreeOfFour", "\0\r\n\r\r\nok\r\n\n"s, 3}),
    [](const testing::TestParamInfo<UnreadableCase> &row) { return std::string(row.param.name); });

// What the counter promises: a text it finds clean reads back byte for byte.
TEST(TextFileRoundTrip, CleanTextReadsBackUnchanged)
{
    std::string text;
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '\r' && byte != '\n')
            text += static_cast<char>(byte);
        if (byte % 17 == 0)
            text += "\r\n";
    }
    ASSERT_EQ(tovrin::linesNotReadBackUnchanged(text), 0U);
    EXPECT_EQ(tovrin::textFromFileBytes(text), text);
}

} // namespace
