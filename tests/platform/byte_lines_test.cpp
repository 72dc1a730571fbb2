#include "byte_lines.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::ByteLines;

std::string testName(std::string name)
{
    for (char &c : name)
        c = c == ' ' ? '_' : c;
    return name;
}

std::vector<std::string> rowsOf(const ByteLines &text)
{
    std::vector<std::string> rows;
    for (std::size_t row = 0; row < text.rowCount(); ++row)
        rows.emplace_back(text.row(row));
    return rows;
}

struct RowsCase
{
    const char *name;
    std::string bytes;
    std::vector<std::string> rows;
    std::size_t lines;
};

std::ostream &operator<<(std::ostream &out, const RowsCase &c)
{
    return out << c.name;
}

class ByteLinesRows : public testing::TestWithParam<RowsCase>
{
};

TEST_P(ByteLinesRows, BreaksAtCrLfAlone)
{
    const ByteLines text(GetParam().bytes);
    EXPECT_EQ(rowsOf(text), GetParam().rows);
    EXPECT_EQ(text.lineCount(), GetParam().lines);
    EXPECT_EQ(text.bytes(), GetParam().bytes);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Texts, ByteLinesRows,
    testing::Values(RowsCase{"empty", "", {""}, 0}, RowsCase{"one line without break", "ab", {"ab"}, 1},
                    RowsCase{"one line with break", "ab\r\n", {"ab", ""}, 1},
                    RowsCase{"empty line between", "a\r\n\r\nb", {"a", "", "b"}, 3},
                    RowsCase{"lone cr and lf stay in their line", "a\rb\nc\n\rd", {"a\rb\nc\n\rd"}, 1},
                    RowsCase{"cr before a break", "a\r\r\nb", {"a\r", "b"}, 2},
                    RowsCase{"lf at the start", "\nx\r\n", {"\nx", ""}, 1},
                    RowsCase{"zero bytes", "\0\r\n\0"s, {"\0"s, "\0"s}, 2},
                    RowsCase{"only a break", "\r\n", {"", ""}, 1}),
    [](const testing::TestParamInfo<RowsCase> &row) { return testName(row.param.name); });

struct EditCase
{
    const char *name;
    std::string before;
    std::size_t offset;
    std::size_t length;
    std::string with;
};

std::ostream &operator<<(std::ostream &out, const EditCase &c)
{
    return out << c.name;
}

class ByteLinesEdits : public testing::TestWithParam<EditCase>
{
};

// An edited text has the rows of the same bytes indexed afresh, whatever breaks the edit made or split.
TEST_P(ByteLinesEdits, KeepTheIndexOfTheNewBytes)
{
    const EditCase &c = GetParam();
    ByteLines text(c.before);
    text.replace(c.offset, c.length, c.with);
    std::string expected = c.before;
    expected.replace(c.offset, c.length, c.with);
    EXPECT_EQ(text.bytes(), expected);
    EXPECT_EQ(rowsOf(text), rowsOf(ByteLines(expected)));
    for (std::size_t row = 0; row < text.rowCount(); ++row) {
        EXPECT_EQ(text.rowOf(text.rowStart(row)), row);
        EXPECT_EQ(text.rowOf(text.rowEnd(row)), row);
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, ByteLinesEdits,
                         testing::Values(EditCase{"type into empty", "", 0, 0, "a"},
                                         EditCase{"type a break", "ab", 1, 0, "\r\n"},
                                         EditCase{"lf after a cr joins them", "a\rb", 2, 0, "\n"},
                                         EditCase{"cr before an lf joins them", "a\nb", 1, 0, "\r"},
                                         EditCase{"removing the cr splits nothing", "a\r\nb\r\nc", 1, 1, ""},
                                         EditCase{"removing a whole break joins rows", "a\r\nb\r\nc", 1, 2, ""},
                                         EditCase{"removing between cr and lf of a new pair", "a\rx\nb", 2, 1, ""},
                                         EditCase{"replacing across rows", "one\r\ntwo\r\nthree", 2, 7, "X\r\nY"},
                                         EditCase{"insert at the end after cr", "a\r", 2, 0, "\nb"},
                                         EditCase{"insert at the start before lf", "\nb", 0, 0, "a\r"},
                                         EditCase{"clear all", "a\r\nb\r\n", 0, 6, ""},
                                         EditCase{"rows after shift", "a\r\nb\r\nc\r\nd", 0, 1, "long"},
                                         EditCase{"splitting a break by insertion", "a\r\nb", 2, 0, "x"},
                                         EditCase{"text of breaks only", "\r\n\r\n\r\n", 2, 2, "\n\r"}),
                         [](const testing::TestParamInfo<EditCase> &row) {
                             std::string name = row.param.name;
                             for (char &c : name)
                                 c = c == ' ' ? '_' : c;
                             return name;
                         });

TEST(ByteLines, TakeGivesTheBytesAndLeavesAnEmptyText)
{
    ByteLines text(std::string("a\r\nb"));
    EXPECT_EQ(text.take(), "a\r\nb");
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.rowCount(), 1U);
    EXPECT_EQ(text.lineCount(), 0U);
}

} // namespace
