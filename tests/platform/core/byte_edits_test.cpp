#include "platform/core/byte_edits.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::ByteEdits;
using platform::ByteLines;
using platform::EditKind;

ByteLines bytes(std::string text)
{
    return ByteLines(std::move(text));
}

struct Edit
{
    std::size_t offset;
    std::size_t length;
    std::string with;
    EditKind kind;
};

struct GroupingCase
{
    const char *name;
    std::string start;
    std::vector<Edit> edits;
    std::vector<std::string> undone; // the text after each Undo, the last one the start
};

std::ostream &operator<<(std::ostream &out, const GroupingCase &c)
{
    return out << c.name;
}

class ByteEditsGrouping : public testing::TestWithParam<GroupingCase>
{
};

// Edits that continue one another are one step; Redo does them again as they were.
TEST_P(ByteEditsGrouping, UndoTakesBackAStepAtATime)
{
    const GroupingCase &c = GetParam();
    ByteEdits edits;
    edits.replaceAll(bytes(c.start), false);
    edits.closeStep();
    for (const Edit &edit : c.edits)
        edits.edit(edit.offset, edit.length, bytes(edit.with), edit.kind);
    const std::string end = edits.text().bytes();
    for (const std::string &expected : c.undone) {
        ASSERT_TRUE(edits.undo());
        EXPECT_EQ(edits.text().bytes(), expected);
    }
    edits.undo(); // the replacement
    EXPECT_FALSE(edits.canUndo());
    while (edits.redo()) {
    }
    EXPECT_EQ(edits.text().bytes(), end);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ByteEditsGrouping,
    testing::Values(
        GroupingCase{"typing_is_one_step",
                     "x",
                     {{1, 0, "a", EditKind::Typing}, {2, 0, "b", EditKind::Typing}, {3, 0, "c", EditKind::Typing}},
                     {"x"}},
        GroupingCase{"typing_elsewhere_starts_a_step",
                     "x",
                     {{1, 0, "a", EditKind::Typing}, {0, 0, "b", EditKind::Typing}},
                     {"xa", "x"}},
        GroupingCase{
            "return_stands_alone",
            "",
            {{0, 0, "a", EditKind::Typing}, {1, 0, "\r\n", EditKind::LineBreak}, {3, 0, "b", EditKind::Typing}},
            {"a\r\n", "a", ""}},
        GroupingCase{"backspaces_join",
                     "abcd",
                     {{3, 1, "", EditKind::DeleteBackward}, {2, 1, "", EditKind::DeleteBackward}},
                     {"abcd"}},
        GroupingCase{"deletes_join",
                     "abcd",
                     {{1, 1, "", EditKind::DeleteForward}, {1, 1, "", EditKind::DeleteForward}},
                     {"abcd"}},
        GroupingCase{"deletes_elsewhere_start_a_step",
                     "abcd",
                     {{1, 1, "", EditKind::DeleteForward}, {2, 1, "", EditKind::DeleteForward}},
                     {"acd", "abcd"}},
        GroupingCase{"backspaces_elsewhere_start_a_step",
                     "abcd",
                     {{3, 1, "", EditKind::DeleteBackward}, {0, 1, "", EditKind::DeleteBackward}},
                     {"abc", "abcd"}},
        GroupingCase{"a_delete_after_typing_is_its_own_step",
                     "ab",
                     {{2, 0, "c", EditKind::Typing}, {2, 1, "", EditKind::DeleteBackward}},
                     {"abc", "ab"}},
        GroupingCase{"a_word_moved_by_drag_and_drop_is_one_step",
                     "alpha beta gamma",
                     {{0, 0, "x", EditKind::Typing}, {7, 5, "", EditKind::Other}, {12, 0, "beta ", EditKind::WithLast}},
                     {"xalpha beta gamma", "alpha beta gamma"}},
        GroupingCase{"a_paste_stands_alone",
                     "",
                     {{0, 0, "a", EditKind::Typing}, {1, 0, "pasted", EditKind::Other}, {7, 0, "b", EditKind::Typing}},
                     {"apasted", "a", ""}}),
    [](const testing::TestParamInfo<GroupingCase> &row) { return std::string(row.param.name); });

// Undo gives back which CR LF pairs were line breaks and which were bytes of a line.
TEST(ByteEdits, UndoGivesBackTheLineBreaksAsTheyWere)
{
    ByteEdits edits;
    ByteLines text;
    text.append("a\r\nb");
    text.appendBreak();
    text.append("c");
    edits.replaceAll(std::move(text), false);
    edits.edit(0, edits.text().size(), ByteLines(), EditKind::Other);
    EXPECT_EQ(edits.text().rowCount(), 1U);
    edits.undo();
    EXPECT_EQ(edits.text().rowCount(), 2U);
    EXPECT_EQ(edits.text().row(0), "a\r\nb");
}

// Before a replacement that starts a step, a history beyond its bound is forgotten and its memory given back; the
// replacement just made can still be taken back.
TEST(ByteEdits, HistoryBeyondItsBoundIsForgotten)
{
    ByteEdits edits;
    edits.setLimit(60);
    for (const char letter : {'a', 'b', 'c'})
        edits.replaceAll(bytes(std::string(40, letter)), false);
    EXPECT_LE(edits.heldBytes(), 60U);
    edits.undo();
    EXPECT_EQ(edits.text().bytes(), std::string(40, 'b'));
    EXPECT_FALSE(edits.canUndo());
}

// Steps that a new one made unreachable after Undo count no more against the bound: the history from before them
// is kept.
TEST(ByteEdits, StepsThrownAwayAfterUndoLeaveTheBound)
{
    ByteEdits edits;
    edits.setLimit(100);
    for (const char letter : {'a', 'b', 'c'})
        edits.replaceAll(bytes(std::string(40, letter)), false);
    edits.undo();
    edits.undo();                                    // the text is the a's again; the b's and c's can be done again
    edits.edit(40, 0, bytes("x"), EditKind::Typing); // and now cannot
    EXPECT_EQ(edits.heldBytes(), 1U);
    edits.replaceAll(bytes(std::string(40, 'd')), false);
    edits.undo();
    EXPECT_EQ(edits.text().bytes(), std::string(40, 'a') + "x");
    edits.undo();
    EXPECT_EQ(edits.text().bytes(), std::string(40, 'a'));
    edits.undo();
    EXPECT_EQ(edits.text().bytes(), "");
}

// Undo and Redo of a replacement of the whole text keep the count of what the history holds: the text it holds
// changes places with the one shown.
TEST(ByteEdits, UndoOfAReplacementKeepsTheCount)
{
    ByteEdits edits;
    edits.setLimit(60);
    edits.replaceAll(bytes(std::string(40, 'a')), false);
    edits.replaceAll(bytes(std::string(10, 'b')), false);
    EXPECT_EQ(edits.heldBytes(), 40U);
    edits.undo();
    EXPECT_EQ(edits.heldBytes(), 10U);
    edits.redo();
    EXPECT_EQ(edits.heldBytes(), 40U);
    edits.undo();
    // 40 bytes shown and 10 held leave room within the bound: the history stays.
    edits.replaceAll(bytes(std::string(40, 'c')), false);
    edits.undo();
    EXPECT_EQ(edits.text().bytes(), std::string(40, 'a'));
    edits.undo();
    EXPECT_EQ(edits.text().bytes(), "");
}

// Within a step, a second replacement joins the first: one Undo gives back the text from before both.
TEST(ByteEdits, ReplacementsOfOneStepGoTogether)
{
    ByteEdits edits;
    edits.replaceAll(bytes("old"), false);
    edits.closeStep();
    EXPECT_TRUE(edits.replaceAll(ByteLines(), false));
    EXPECT_TRUE(edits.replaceAll(bytes("new"), true));
    edits.undo();
    EXPECT_EQ(edits.text().bytes(), "old");
    EXPECT_FALSE(ByteEdits().replaceAll(ByteLines(), false)); // an empty text emptied is no step
}

} // namespace
