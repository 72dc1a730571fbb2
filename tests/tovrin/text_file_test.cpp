/*
 * Checks, on plain byte strings, how file bytes become an area's text, how an area's lines become
 * file bytes, and whether a text fits given limits. A table of cases drives each of the three. Two
 * further tests join reader and builder: they add lines, read the built bytes back, and compare
 * both the text and the builder's count with values worked out in the test. A line counts as not
 * read back when it holds a zero byte, CR or LF.
 */
#include "area_capacity.h"
#include "text_file.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

struct ReadCase
{
    const char *name;
    // Rows with a zero byte inside need the s suffix: a plain literal converts to std::string only
    // up to its first zero, so the row would arrive already cut and prove nothing.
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

// CR LF is one break; a CR or LF outside such a pair is one by itself, so in CR CR LF the first CR
// stands alone and the second pairs with the LF. In LoneCrBeforeZero the CR still becomes CR LF,
// while the LF behind the zero is lost. Names go into the test names, so they must be unique and
// without spaces.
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

struct WriteCase
{
    const char *name;
    std::vector<std::string> lines; // the area's lines, an empty one last when its text ends with a break
    std::string fileBytes;
    // Counts lines, not bytes: SeveralBytesOneLine has LF, CR and zero in one line and gives 1.
    std::size_t linesNotReadBack;
};

// A row shows as its name, not as the bytes of its fields.
void PrintTo(const WriteCase &row, std::ostream *out)
{
    *out << row.name;
}

class FileTextBuilder : public testing::TestWithParam<WriteCase>
{
};

TEST_P(FileTextBuilder, WritesEachLineUpToItsFirstZeroAndCountsTheLinesThatChange)
{
    // Qualified, because the bare name means the fixture class here.
    tovrin::FileTextBuilder builder;
    for (const std::string &line : GetParam().lines)
        builder.addLine(line);
    EXPECT_EQ(builder.bytes(), GetParam().fileBytes);
    EXPECT_EQ(builder.linesNotReadBack(), GetParam().linesNotReadBack);
}

// Breaks go between lines and none follows the last. A zero drops the rest of its line, but CR and
// LF bytes are written as they stand: "a\r" before "b" gives a, CR, CR LF, b, which reads back
// with an extra empty line, hence the count of 1.
INSTANTIATE_TEST_SUITE_P(
    Writing, FileTextBuilder,
    testing::Values(WriteCase{"EmptyArea", {""}, "", 0}, WriteCase{"PlainLines", {"ab", "cd", ""}, "ab\r\ncd\r\n", 0},
                    WriteCase{"NoFinalBreak", {"ab", "cd"}, "ab\r\ncd", 0},
                    WriteCase{"EmptyLines", {"", "", ""}, "\r\n\r\n", 0},
                    WriteCase{"ZeroEndsOnlyItsLine", {"a\0b"s, "cd", ""}, "a\r\ncd\r\n", 1},
                    WriteCase{"ZeroFirst", {"\0\r\nxyz"s, "ok"}, "\r\nok", 1},
                    WriteCase{"LoneCr", {"a\rb", ""}, "a\rb\r\n", 1},
                    WriteCase{"LoneLf", {"ab", "c\nd"}, "ab\r\nc\nd", 1},
                    WriteCase{"CrLfInsideALine", {"a\r\nb", "c", ""}, "a\r\nb\r\nc\r\n", 1},
                    WriteCase{"CrEndingALine", {"a\r", "b", ""}, "a\r\r\nb\r\n", 1},
                    WriteCase{"SeveralBytesOneLine", {"x\n\r\0y"s, "z"}, "x\n\r\r\nz", 1},
                    WriteCase{"ThreeOfFour", {"\0"s, "\r", "ok", "\n", ""}, "\r\n\r\r\nok\r\n\n\r\n", 3}),
    [](const testing::TestParamInfo<WriteCase> &row) { return std::string(row.param.name); });

// Lines of random bytes, 0, CR and LF among them often, written and read back: every line comes back as the
// part before its zero byte, its CR and LF bytes starting new lines, and each in its place among the others.
TEST(TextFileRoundTrip, EveryLineReadsBackInPlace)
{
    // A fixed seed gives the same lines on every run, so a failing round can be repeated.
    std::mt19937 random(20261222);
    const std::string often("\0\r\nab"s);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> lines(random() % 12);
        for (std::string &line : lines) {
            line.resize(random() % 40);
            for (char &byte : line)
                byte = random() % 4 == 0 ? often[random() % often.size()] : static_cast<char>(random());
        }
        tovrin::FileTextBuilder builder;
        std::string expected;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            builder.addLine(lines[i]);
            // Reading each line alone keeps a zero from cutting the lines after it. For the lines
            // "a\0b" and "c\rd" this gives "a\r\nc\r\nd", the same as reading the built
            // "a\r\nc\rd".
            expected += (i > 0 ? "\r\n" : "") + tovrin::textFromFileBytes(lines[i]);
        }
        const std::size_t spoilt =
            static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string &line) {
                // The zero is appended as a char because a literal passed as a C string would end
                // before it. A line with several such bytes still counts once.
                return line.find_first_of("\r\n"s + '\0') != std::string::npos;
            }));
        ASSERT_EQ(builder.linesNotReadBack(), spoilt);
        ASSERT_EQ(tovrin::textFromFileBytes(builder.bytes()), expected);
    }
}

// What the count promises: lines it finds clean read back byte for byte.
TEST(TextFileRoundTrip, CleanTextReadsBackUnchanged)
{
    tovrin::FileTextBuilder builder;
    std::string line;
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '\r' && byte != '\n')
            line += static_cast<char>(byte);
        // Cuts the bytes 1 to 255 into lines at multiples of 17; the first has 15 bytes, as LF and
        // CR are left out. 255 is 15 times 17, so the last cut leaves the line empty and the final
        // addLine() makes the text end with a break.
        if (byte % 17 == 0) {
            builder.addLine(line);
            line.clear();
        }
    }
    builder.addLine(line);
    ASSERT_EQ(builder.linesNotReadBack(), 0U);
    EXPECT_EQ(tovrin::textFromFileBytes(builder.bytes()), builder.bytes());
}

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
    EXPECT_EQ(tovrin::fitsInArea(GetParam().text, {12, 3, 4}), GetParam().fits);
}

// Breaks count towards the bytes but not towards a line's length: AtEveryLimit has 4 + 2 + 4 + 2 =
// 12 bytes in two lines of 4. Each row that must not fit exceeds just one limit, so it fails if
// that check is missing; OneByteTooMany has 13 bytes but three lines, none over 4.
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
