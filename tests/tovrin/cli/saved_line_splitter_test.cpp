// Reading an enciphered text into the lines Tovrin saved: only CR LF ends a line where the text's line ends are
// CR LF, so that the lone CR and LF bytes of enciphered lines stay in their lines; other texts read as ever.

#include "tovrin/cli/saved_line_splitter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// The lines of a text split in pieces of `piece` bytes; a last line without its line end is taken as it is.
std::vector<std::string> linesOf(const std::string &text, std::size_t piece)
{
    tovrin::SavedLineSplitter splitter;
    std::vector<tovrin::SavedLineSplitter::Segment> segments;
    std::vector<std::string> lines;
    std::string line;
    const auto take = [&] {
        for (const auto &segment : segments) {
            line += segment.bytes;
            if (segment.endsLine) {
                lines.push_back(line);
                line.clear();
            }
        }
        segments.clear();
    };
    for (std::size_t at = 0; at < text.size() && !splitter.textEnded(); at += piece) {
        splitter.split(std::string_view(text).substr(at, piece), segments);
        take();
    }
    const bool open = splitter.finish(segments);
    take();
    if (open)
        lines.push_back(line);
    return lines;
}

struct SplitCase
{
    const char *name;
    std::string text;
    std::vector<std::string> lines;
};

class SavedLines : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SavedLines, EndWhereTovrinEndedThem)
{
    // In one piece, and in pieces so small that a CR LF falls between two.
    for (const std::size_t piece : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(4096)}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        EXPECT_EQ(linesOf(GetParam().text, piece), GetParam().lines);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SavedLines,
    testing::Values(
        SplitCase{"LoneCrAndLfStayInTheirLines", "ab\ncd\r\nef\rgh\r\n\n\r\r\n", {"ab\ncd", "ef\rgh", "\n\r"}},
        SplitCase{"CrBeforeTheLineEnd", "abc\r\r\nxyz\r\n", {"abc\r", "xyz"}},
        SplitCase{"LastLineWithoutLineEnd", "abc\r\nx\ny", {"abc", "x\ny"}},
        SplitCase{"LastByteACr", "abc\r\nxy\r", {"abc", "xy\r"}},
        SplitCase{"EmptyLines", "\r\n\r\nab\r\n", {"", "", "ab"}},
        SplitCase{"ZeroEndsTheText", "ab\r\ncd\0ef\r\ngh\r\n"s, {"ab", "cd"}},
        // Another program's line ends: each line break ends a line, as Tovrin reads any text.
        SplitCase{"LfLineEnds",
                  "first\nsecond\nthird\nfourth\nfifth\nsixth\nseventh\neighth\n",
                  {"first", "second", "third", "fourth", "fifth", "sixth", "seventh", "eighth"}},
        SplitCase{"CrLineEnds", "one\rtwo\rthree\r", {"one", "two", "three"}}, SplitCase{"Empty", "", {}}),
    [](const testing::TestParamInfo<SplitCase> &row) { return std::string(row.param.name); });

} // namespace
