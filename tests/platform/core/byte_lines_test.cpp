#include "platform/core/byte_lines.h"
#include "platform/core/side_by_side.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <ostream>
#include <random>
#include <string>
#include <utility>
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

std::string repeated(const std::string &bytes, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += bytes;
    return result;
}

// A row "x" and then `empty` empty rows.
std::vector<std::string> rowsAfterX(std::size_t empty)
{
    std::vector<std::string> rows(empty + 1);
    rows.front() = "x";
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

// Read from a file in pieces, the text has the same rows wherever the pieces end: a break split between two of
// them, a CR ending one that no LF follows, pieces of a byte each.
TEST_P(ByteLinesRows, SameFromPiecesEndingAnywhere)
{
    const std::string &bytes = GetParam().bytes;
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        ByteLines text;
        text.appendWithBreaks(std::string_view(bytes).substr(0, cut));
        text.appendWithBreaks({});
        text.appendWithBreaks(std::string_view(bytes).substr(cut));
        EXPECT_EQ(rowsOf(text), GetParam().rows) << "cut at " << cut;
        EXPECT_EQ(text.bytes(), bytes);
    }
    ByteLines bytewise;
    for (const char byte : bytes)
        bytewise.appendWithBreaks(std::string_view(&byte, 1));
    EXPECT_EQ(rowsOf(bytewise), GetParam().rows);
    EXPECT_EQ(bytewise.lineCount(), GetParam().lines);
}

// Whether every CR and LF of `bytes` is one of a CR LF pair and none is zero: bytes that are a text as they stand.
bool isPaired(const std::string &bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool pairStart = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
        const bool pairEnd = bytes[i] == '\n' && i > 0 && bytes[i - 1] == '\r';
        if (bytes[i] == '\0' || ((bytes[i] == '\r' || bytes[i] == '\n') && !pairStart && !pairEnd))
            return false;
    }
    return true;
}

// Reads `bytes` into `text` side by side, as a file would give them; a file that ends at `shortAt` gives no more.
bool readPaired(ByteLines &text, const std::string &bytes, std::size_t shortAt = std::string::npos)
{
    return text.readPairedText(bytes.size(), [&](std::size_t at, char *into, std::size_t length) {
        const std::size_t given = std::min(length, std::max(at, std::min(shortAt, bytes.size())) - at);
        std::copy_n(bytes.data() + at, given, into);
        return given;
    });
}

// The rows of `other` handed to ByteLines::copyLinesOf(), in the order they came, each range checked to hold the
// other's bytes when it came.
struct CopiedRows
{
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t notThere = 0; // rows handed over before their bytes were copied
};

CopiedRows copyLines(ByteLines &copy, const ByteLines &other)
{
    CopiedRows copied;
    std::mutex lock;
    copy.copyLinesOf(other, [&](std::size_t from, std::size_t to) {
        std::size_t notThere = 0;
        for (std::size_t row = from; row < to; ++row)
            notThere += copy.row(row) == other.row(row) ? 0 : 1;
        const std::lock_guard<std::mutex> locked(lock);
        copied.ranges.emplace_back(from, to);
        copied.notThere += notThere;
    });
    std::sort(copied.ranges.begin(), copied.ranges.end());
    return copied;
}

// Whether the ranges hand over every row up to `rows` once.
bool eachRowOnce(const CopiedRows &copied, std::size_t rows)
{
    std::size_t next = 0;
    for (const auto &[from, to] : copied.ranges) {
        if (from != next || to <= from)
            return false;
        next = to;
    }
    return next == rows;
}

// Read side by side, a text of CR LF pairs alone has the rows it has read any other way; any other is refused,
// and the text left empty.
TEST_P(ByteLinesRows, ReadSideBySideWherePaired)
{
    const std::string &bytes = GetParam().bytes;
    ByteLines text;
    ASSERT_EQ(readPaired(text, bytes), isPaired(bytes));
    if (isPaired(bytes)) {
        EXPECT_EQ(rowsOf(text), GetParam().rows);
        EXPECT_EQ(text.lineCount(), GetParam().lines);
        EXPECT_EQ(text.bytes(), bytes);
    } else {
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(text.rowCount(), 1U);
    }
    if (!bytes.empty()) {
        ByteLines cut;
        EXPECT_FALSE(readPaired(cut, bytes, bytes.size() - 1));
        EXPECT_TRUE(cut.empty());
    }
}

// A copy of the lines has the same rows, a line break after the last line where the text has none, and every row
// is handed over once, with its bytes there.
TEST_P(ByteLinesRows, CopiedLinesEachEndWithABreak)
{
    const ByteLines text(GetParam().bytes);
    ByteLines copy;
    const CopiedRows copied = copyLines(copy, text);
    std::vector<std::string> rows = GetParam().rows;
    if (GetParam().lines > 0 && !rows.back().empty())
        rows.emplace_back();
    EXPECT_EQ(rowsOf(copy), rows);
    EXPECT_EQ(copy.lineCount(), GetParam().lines);
    EXPECT_TRUE(eachRowOnce(copied, GetParam().bytes.empty() ? 0 : text.rowCount()));
    EXPECT_EQ(copied.notThere, 0U);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Texts, ByteLinesRows,
    testing::Values(
        RowsCase{"empty", "", {""}, 0}, RowsCase{"one line without break", "ab", {"ab"}, 1},
        RowsCase{"one line with break", "ab\r\n", {"ab", ""}, 1},
        RowsCase{"empty line between", "a\r\n\r\nb", {"a", "", "b"}, 3},
        RowsCase{"lone cr and lf stay in their line", "a\rb\nc\n\rd", {"a\rb\nc\n\rd"}, 1},
        RowsCase{"cr before a break", "a\r\r\nb", {"a\r", "b"}, 2},
        RowsCase{"lf at the start", "\nx\r\n", {"\nx", ""}, 1}, RowsCase{"zero bytes", "\0\r\n\0"s, {"\0"s, "\0"s}, 2},
        RowsCase{"only a break", "\r\n", {"", ""}, 1},
        // Texts are searched for breaks sixteen bytes at a time: a break across two blocks, one at a
        // block's end, a CR at a block's end that no LF follows.
        RowsCase{"break across two blocks", std::string(15, 'a') + "\r\nb", {std::string(15, 'a'), "b"}, 2},
        RowsCase{"break ending a block", std::string(14, 'a') + "\r\n\nb\r\n", {std::string(14, 'a'), "\nb", ""}, 2},
        RowsCase{"cr ending a block and lf after a letter",
                 std::string(15, 'a') + "\rb\n" + std::string(13, 'c') + "\r\n",
                 {std::string(15, 'a') + "\rb\n" + std::string(13, 'c'), ""},
                 1},
        RowsCase{"empty lines over several blocks", "x" + repeated("\r\n", 20), rowsAfterX(20), 20},
        // Blocks of eight empty lines are indexed at once, marks of every sixteenth row among them.
        RowsCase{"empty lines only", repeated("\r\n", 40), std::vector<std::string>(41), 40},
        RowsCase{"a row then empty lines across marks", std::string(14, 'a') + repeated("\r\n", 49),
                 [] {
                     std::vector<std::string> rows(50);
                     rows.front() = std::string(14, 'a');
                     return rows;
                 }(),
                 49}),
    [](const testing::TestParamInfo<RowsCase> &row) { return testName(row.param.name); });

// A text of these rows, with a line break between each two; a CR LF inside a row stays in the row.
ByteLines textOf(const std::vector<std::string> &rows)
{
    ByteLines text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            text.appendBreak();
        text.append(rows[i]);
    }
    return text;
}

std::string bytesOf(const std::vector<std::string> &rows)
{
    return textOf(rows).bytes();
}

// Rows "r0", "r1" and on, `count` of them.
std::vector<std::string> numbered(std::size_t count)
{
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < count; ++i)
        rows.push_back("r" + std::to_string(i));
    return rows;
}

// Where row `row` of these rows starts, with a break of two bytes after each.
std::size_t startOf(const std::vector<std::string> &rows, std::size_t row)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < row; ++i)
        start += rows[i].size() + 2;
    return start;
}

// `rows` with rows `from` up to `to` put in place of `first` up to `last` (all counted from 0).
std::vector<std::string> spliced(std::vector<std::string> rows, std::size_t first, std::size_t last,
                                 const std::vector<std::string> &with)
{
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(first), rows.begin() + static_cast<std::ptrdiff_t>(last));
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(first), with.begin(), with.end());
    return rows;
}

struct EditCase
{
    const char *name;
    std::vector<std::string> before;
    std::size_t offset;
    std::size_t length;
    std::vector<std::string> with;
    std::vector<std::string> after;
};

std::ostream &operator<<(std::ostream &out, const EditCase &c)
{
    return out << c.name;
}

class ByteLinesEdits : public testing::TestWithParam<EditCase>
{
};

// An edit keeps the rows that its breaks and the text's make, and never turns bytes that meet into a break.
TEST_P(ByteLinesEdits, GiveTheRowsOfTheEditedText)
{
    const EditCase &c = GetParam();
    ByteLines text = textOf(c.before);
    const ByteLines removed = text.slice(c.offset, c.length);
    text.replace(c.offset, c.length, textOf(c.with));
    EXPECT_EQ(rowsOf(text), c.after);
    EXPECT_EQ(text.bytes(), bytesOf(c.after));
    for (std::size_t row = 0; row < text.rowCount(); ++row) {
        EXPECT_EQ(text.rowOf(text.rowStart(row)), row);
        EXPECT_EQ(text.rowOf(text.rowEnd(row)), row);
    }
    // Putting back what the edit took away gives the text from before it, breaks and all.
    text.replace(c.offset, textOf(c.with).size(), removed);
    EXPECT_EQ(rowsOf(text), c.before);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ByteLinesEdits,
    testing::Values(EditCase{"type into empty", {""}, 0, 0, {"a"}, {"a"}},
                    EditCase{"type a break", {"ab"}, 1, 0, {"", ""}, {"a", "b"}},
                    EditCase{"lf after a cr stays in the row", {"a\rb"}, 2, 0, {"\n"}, {"a\r\nb"}},
                    EditCase{"cr before an lf stays in the row", {"a\nb"}, 1, 0, {"\r"}, {"a\r\nb"}},
                    EditCase{"removing a whole break joins rows", {"a", "b", "c"}, 1, 2, {""}, {"ab", "c"}},
                    EditCase{"removing between a cr and an lf", {"a\rx\nb"}, 2, 1, {""}, {"a\r\nb"}},
                    EditCase{"replacing across rows", {"one", "two", "three"}, 2, 8, {"X", "Y"}, {"onX", "Ythree"}},
                    EditCase{"a break put after a cr", {"a\r"}, 2, 0, {"", "b"}, {"a\r", "b"}},
                    EditCase{"clear all", {"a", "b", ""}, 0, 6, {""}, {""}},
                    EditCase{"rows after move on", {"a", "b", "c", "d"}, 0, 1, {"long"}, {"long", "b", "c", "d"}},
                    EditCase{"more breaks than before", {"a", "b"}, 1, 2, {"", "", ""}, {"a", "", "b"}},
                    EditCase{"fewer breaks than before", {"a", "", "", "b"}, 1, 6, {"x"}, {"axb"}},
                    EditCase{"text of breaks only", {"", "", "", ""}, 2, 2, {"\n\r"}, {"", "\n\r", ""}},
                    // The index keeps the start of every sixteenth row and, for the others, the bytes from the row
                    // before in 16 bits, longer steps beside: edits at and across those edges.
                    EditCase{"break typed in the row before a mark",
                             numbered(20),
                             startOf(numbered(20), 15) + 1,
                             0,
                             {"", ""},
                             spliced(numbered(20), 15, 16, {"r", "15"})},
                    EditCase{"break typed in a marked row",
                             numbered(40),
                             startOf(numbered(40), 32) + 1,
                             0,
                             {"", ""},
                             spliced(numbered(40), 32, 33, {"r", "32"})},
                    EditCase{"break before a mark removed",
                             numbered(40),
                             startOf(numbered(40), 16) - 2,
                             2,
                             {""},
                             spliced(numbered(40), 15, 17, {"r15r16"})},
                    EditCase{"rows removed across two marks",
                             numbered(50),
                             startOf(numbered(50), 10),
                             startOf(numbered(50), 40) - startOf(numbered(50), 10),
                             {""},
                             spliced(numbered(50), 10, 40, {})},
                    EditCase{"rows of as many added as removed across a mark",
                             numbered(40),
                             startOf(numbered(40), 14),
                             startOf(numbered(40), 18) - 2 - startOf(numbered(40), 14),
                             {"a", "bb", "ccc", "dddd"},
                             spliced(numbered(40), 14, 18, {"a", "bb", "ccc", "dddd"})},
                    EditCase{"many rows added before marks", numbered(20), 1, 0, numbered(40),
                             spliced(numbered(20), 0, 1,
                                     [] {
                                         std::vector<std::string> rows = numbered(40);
                                         rows.front() = "rr0";
                                         rows.back() = "r39" + std::string("0");
                                         return rows;
                                     }())},
                    EditCase{"a row one short of a long step",
                             {"a", "b", "c"},
                             1,
                             0,
                             {std::string(65531, 'x')},
                             {"a" + std::string(65531, 'x'), "b", "c"}},
                    EditCase{"a row of a long step",
                             {"a", "b", "c"},
                             1,
                             0,
                             {std::string(65532, 'x')},
                             {"a" + std::string(65532, 'x'), "b", "c"}},
                    EditCase{"long rows across a mark",
                             numbered(20),
                             startOf(numbered(20), 15),
                             0,
                             {std::string(70000, 'x'), std::string(65533, 'y'), ""},
                             spliced(numbered(20), 15, 16, {std::string(70000, 'x'), std::string(65533, 'y'), "r15"})},
                    EditCase{
                        "a long row made short", {"a", std::string(70000, 'x'), "c"}, 3, 69999, {""}, {"a", "x", "c"}}),
    [](const testing::TestParamInfo<EditCase> &row) { return testName(row.param.name); });

// Edits one after another, of every size, at random places, each checked against the rows worked out from the
// text's own rows: the index keeps up with any history of them, long rows and marked rows included.
TEST(ByteLines, EditsOneAfterAnotherKeepEveryRow)
{
    std::mt19937 random(24);
    const auto somewhere = [&](std::size_t below) {
        return std::uniform_int_distribution<std::size_t>(0, below)(random);
    };
    const auto someRows = [&] {
        std::vector<std::string> rows(1 + somewhere(somewhere(4) == 0 ? 40 : 3));
        for (std::string &row : rows) {
            const std::size_t kind = somewhere(20);
            const std::size_t length = kind == 0 ? 65530 + somewhere(10) : kind == 1 ? 70000 : somewhere(3);
            for (std::size_t i = 0; i < length; ++i)
                row += "ab\r\n"[somewhere(3)]; // a CR LF inside a row now and then
        }
        return rows;
    };
    std::vector<std::string> rows = someRows();
    ByteLines text = textOf(rows);
    for (int edit = 0; edit < 400; ++edit) {
        // From a place in one row to a place in the same row or a later one: never inside a break.
        const std::size_t firstRow = somewhere(rows.size() - 1);
        const std::size_t lastRow = std::min(rows.size() - 1, firstRow + (somewhere(3) == 0 ? somewhere(30) : 0));
        const std::size_t from = somewhere(rows[firstRow].size());
        const std::size_t to =
            firstRow == lastRow ? from + somewhere(rows[lastRow].size() - from) : somewhere(rows[lastRow].size());
        std::vector<std::string> with = somewhere(3) == 0 ? std::vector<std::string>{""} : someRows();
        const std::size_t offset = startOf(rows, firstRow) + from;
        const std::size_t length = startOf(rows, lastRow) + to - offset;
        const ByteLines removed = text.slice(offset, length);
        text.replace(offset, length, textOf(with));

        std::vector<std::string> expected(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(firstRow));
        with.front() = rows[firstRow].substr(0, from) + with.front();
        with.back() += rows[lastRow].substr(to);
        expected.insert(expected.end(), with.begin(), with.end());
        expected.insert(expected.end(), rows.begin() + static_cast<std::ptrdiff_t>(lastRow) + 1, rows.end());
        EXPECT_EQ(rowsOf(removed).size(), lastRow - firstRow + 1);
        rows = expected;
        ASSERT_EQ(rowsOf(text), rows) << "after edit " << edit;
        ASSERT_EQ(text.bytes(), bytesOf(rows));
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const std::size_t start = startOf(rows, row);
            ASSERT_EQ(text.rowStart(row), start);
            ASSERT_EQ(text.rowEnd(row), start + rows[row].size());
            ASSERT_EQ(text.rowOf(start), row);
            ASSERT_EQ(text.rowOf(start + rows[row].size()), row);
            if (row > 0) {
                ASSERT_TRUE(text.isBreakAt(start - 2));
                ASSERT_EQ(text.rowOf(start - 1), row - 1); // inside the break before it
            }
            if (!rows[row].empty()) {
                ASSERT_FALSE(text.isBreakAt(start + somewhere(rows[row].size() - 1)));
            }
        }
        const std::size_t longer = somewhere(4);
        std::size_t next = 0;
        while (next < rows.size() && rows[next].size() <= longer)
            ++next;
        ASSERT_EQ(text.nextRowLongerThan(0, longer), next);
    }
}

TEST(ByteLines, CrLfInsideARowIsNoBreak)
{
    ByteLines text;
    text.append("a\r\nb");
    text.appendBreak();
    EXPECT_EQ(rowsOf(text), (std::vector<std::string>{"a\r\nb", ""}));
    EXPECT_EQ(text.lineCount(), 1U);
    EXPECT_FALSE(text.isBreakAt(1));
    EXPECT_TRUE(text.isBreakAt(4));
    EXPECT_EQ(rowsOf(text.slice(0, 6)), rowsOf(text));
}

// Bytes rewritten in place, CR LF pairs among the new ones too, keep the rows as they were.
TEST(ByteLines, BytesRewrittenInPlaceKeepTheRows)
{
    ByteLines text = textOf({"abcd", "", "ef"});
    std::copy_n("\r\n\r\n", 4, text.bytesToRewrite(0, 4).begin());
    std::copy_n("\n\r", 2, text.bytesToRewrite(text.rowStart(2), 2).begin());
    EXPECT_EQ(rowsOf(text), (std::vector<std::string>{"\r\n\r\n", "", "\n\r"}));
    EXPECT_EQ(text.bytes(), "\r\n\r\n\r\n\r\n\n\r");
    EXPECT_FALSE(text.isBreakAt(0));
}

TEST(ByteLines, TakeGivesTheBytesAndLeavesAnEmptyText)
{
    ByteLines text(std::string("a\r\nb"));
    EXPECT_EQ(text.take(), "a\r\nb");
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.rowCount(), 1U);
    EXPECT_EQ(text.lineCount(), 0U);
}

// The rows longer than a length are found as a look at every row would find them, whatever the rows before and
// after them, the last one included, and four rows at a time.
TEST(ByteLines, NextRowLongerThanFindsEachLongerRow)
{
    const std::vector<std::size_t> lengths = {0, 3, 0, 0, 1, 7, 2, 2, 2, 2, 2, 9, 0, 0, 0, 0, 0, 0, 0, 4, 1, 12};
    std::vector<std::string> rows;
    for (const std::size_t length : lengths)
        rows.emplace_back(length, 'r');
    const ByteLines text = textOf(rows);
    for (std::size_t length = 0; length <= 13; ++length) {
        for (std::size_t from = 0; from <= rows.size(); ++from) {
            std::size_t expected = from;
            while (expected < rows.size() && lengths[expected] <= length)
                ++expected;
            EXPECT_EQ(text.nextRowLongerThan(from, length), expected) << "from " << from << ", length " << length;
        }
    }
    EXPECT_EQ(text.nextRowLongerThan(0, SIZE_MAX), rows.size());
}

// Large texts are read and copied in parts side by side, of 4 MiB at least: the cases put their bytes at the edges
// of the parts, wherever they fall with the cores of this machine.
constexpr std::size_t largeSize = (std::size_t(16) << 20) + 6;

std::vector<std::size_t> partEdges()
{
    const std::size_t parts =
        std::clamp<std::size_t>(largeSize / (std::size_t(4) << 20), 1, platform::sideBySideParts());
    std::vector<std::size_t> edges;
    for (std::size_t part = 1; part < parts; ++part)
        edges.push_back(largeSize / parts * part);
    return edges;
}

// Letters with a CR LF starting at each of `breaks`, those of a row every `every` bytes but near `keepClear`.
std::string largeText(std::vector<std::size_t> breaks, std::size_t every, const std::vector<std::size_t> &keepClear)
{
    for (std::size_t at = every; at + 2 < largeSize; at += every) {
        if (std::all_of(keepClear.begin(), keepClear.end(),
                        [&](std::size_t clear) { return at + 4 < clear || at > clear + 4; }))
            breaks.push_back(at);
    }
    std::string bytes(largeSize, 'a');
    for (const std::size_t at : breaks) {
        bytes[at] = '\r';
        bytes[at + 1] = '\n';
    }
    return bytes;
}

std::vector<std::size_t> shifted(std::vector<std::size_t> offsets, long by)
{
    for (std::size_t &offset : offsets)
        offset = static_cast<std::size_t>(static_cast<long>(offset) + by);
    return offsets;
}

struct LargeCase
{
    const char *name;
    std::function<std::string()> bytes;
};

std::ostream &operator<<(std::ostream &out, const LargeCase &c)
{
    return out << c.name;
}

class ByteLinesInParts : public testing::TestWithParam<LargeCase>
{
};

// The same index as the text's bytes make when read as a whole.
void expectSameRows(const ByteLines &text, const ByteLines &expected, std::size_t extraRows = 0)
{
    ASSERT_EQ(text.rowCount(), expected.rowCount() + extraRows);
    std::size_t wrong = 0;
    std::size_t firstWrong = 0;
    for (std::size_t row = 0; row < expected.rowCount(); ++row) {
        if (text.rowStart(row) != expected.rowStart(row) || text.row(row) != expected.row(row)) {
            if (wrong++ == 0)
                firstWrong = row;
        }
    }
    EXPECT_EQ(wrong, 0U) << "first at row " << firstWrong;
    for (const std::size_t offset : {std::size_t(0), expected.size() / 3, expected.size() / 2, expected.size()})
        EXPECT_EQ(text.rowOf(offset), expected.rowOf(offset)) << offset;
    // rowCount() where none is longer.
    EXPECT_EQ(std::min(text.nextRowLongerThan(0, 200), expected.rowCount()), expected.nextRowLongerThan(0, 200));
}

TEST_P(ByteLinesInParts, ReadSideBySideAsWhole)
{
    const std::string bytes = GetParam().bytes();
    ByteLines text;
    ASSERT_EQ(readPaired(text, bytes), isPaired(bytes));
    if (!isPaired(bytes)) {
        EXPECT_TRUE(text.empty());
        return;
    }
    const ByteLines whole(bytes);
    EXPECT_TRUE(text.bytes() == bytes);
    expectSameRows(text, whole);
    EXPECT_EQ(text.lineCount(), whole.lineCount());
    // Edited at its end, it goes on as the text read whole does.
    ByteLines edited = whole;
    text.replace(text.size(), 0, ByteLines("x\r\ny"));
    edited.replace(edited.size(), 0, ByteLines("x\r\ny"));
    expectSameRows(text, edited);
    // A file that ends early in its last part is refused too.
    ByteLines cut;
    EXPECT_FALSE(readPaired(cut, bytes, bytes.size() - 3));
    EXPECT_TRUE(cut.empty());
}

TEST_P(ByteLinesInParts, CopiedSideBySideRowForRow)
{
    const ByteLines text(GetParam().bytes());
    ByteLines copy;
    const CopiedRows copied = copyLines(copy, text);
    const bool breakAdded = text.rowEnd(text.rowCount() - 1) != text.rowStart(text.rowCount() - 1);
    expectSameRows(copy, text, breakAdded ? 1 : 0);
    EXPECT_EQ(copy.lineCount(), text.lineCount());
    EXPECT_TRUE(eachRowOnce(copied, text.rowCount()));
    EXPECT_EQ(copied.notThere, 0U);
    EXPECT_EQ(copy.bytes().substr(text.size()), breakAdded ? "\r\n" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ByteLinesInParts,
    testing::Values(
        LargeCase{"rows of 99 bytes", [] { return largeText({}, 99, {}); }},
        LargeCase{"breaks split at every edge", [] { return largeText(shifted(partEdges(), -1), 99, partEdges()); }},
        LargeCase{"breaks ending at every edge", [] { return largeText(shifted(partEdges(), -2), 99, partEdges()); }},
        LargeCase{"breaks starting at every edge", [] { return largeText(partEdges(), 99, partEdges()); }},
        LargeCase{"a cr alone before an edge",
                  [] {
                      std::string bytes = largeText({}, 99, partEdges());
                      bytes[partEdges().empty() ? 100 : partEdges().back() - 1] = '\r';
                      return bytes;
                  }},
        LargeCase{"an lf alone after an edge",
                  [] {
                      std::string bytes = largeText({}, 99, partEdges());
                      bytes[partEdges().empty() ? 100 : partEdges().front()] = '\n';
                      return bytes;
                  }},
        LargeCase{"a zero in the last part",
                  [] {
                      std::string bytes = largeText({}, 99, {});
                      bytes[largeSize - 10] = '\0';
                      return bytes;
                  }},
        LargeCase{"a cr at the very end",
                  [] {
                      std::string bytes = largeText({}, 99, {largeSize});
                      bytes.back() = '\r';
                      return bytes;
                  }},
        LargeCase{"the text ends with a break", [] { return largeText({largeSize - 2}, 99, {largeSize - 2}); }},
        LargeCase{"rows longer than a step of the index", [] { return largeText({}, 70001, {}); }},
        LargeCase{"one row longer than a part",
                  [] {
                      return largeText({100, largeSize - 50}, largeSize, {});
                  }},
        LargeCase{"no break at all", [] { return std::string(largeSize, 'b'); }},
        LargeCase{"empty lines only",
                  [] {
                      std::string bytes;
                      for (std::size_t i = 0; i < largeSize / 2; ++i)
                          bytes += "\r\n";
                      return bytes;
                  }}),
    [](const testing::TestParamInfo<LargeCase> &row) { return testName(row.param.name); });

// A line of cipher text may hold CR LF: copied, it stays in its row.
TEST(ByteLines, CopiedLinesKeepCrLfInsideRows)
{
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < 200000; ++i)
        rows.push_back(i % 7 == 0 ? "ab\r\ncd" + std::to_string(i) : std::string(80, 'x'));
    const ByteLines text = textOf(rows);
    ASSERT_GT(text.size(), std::size_t(8) << 20);
    ByteLines copy;
    const CopiedRows copied = copyLines(copy, text);
    rows.emplace_back();
    EXPECT_EQ(rowsOf(copy), rows);
    EXPECT_TRUE(eachRowOnce(copied, text.rowCount()));
    EXPECT_EQ(copied.notThere, 0U);
}

} // namespace
