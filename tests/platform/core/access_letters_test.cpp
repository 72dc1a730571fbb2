#include "platform/core/access_letters.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct AccessLetterCase
{
    std::string name;
    std::vector<std::u16string> captions;
    std::vector<int> positions;
};

// A row shows as its name, not as the bytes of its fields.
void PrintTo(const AccessLetterCase &row, std::ostream *out)
{
    *out << row.name;
}

class AccessLetters : public testing::TestWithParam<AccessLetterCase>
{
};

TEST_P(AccessLetters, EachCaptionTakesItsFirstFreeCharacter)
{
    EXPECT_EQ(platform::accessLetterPositions(GetParam().captions), GetParam().positions);
}

const AccessLetterCase cases[] = {
    {"MenuBar", {u"File", u"Vessik", u"Window", u"Help"}, {0, 0, 0, 0}},
    // O, S, then "Open Encrypted..." falls back to its p and "Save Original..." to its a.
    {"FileMenu",
     {u"Open Original...", u"Save Encrypted...", u"Open Encrypted...", u"Save Original...", u"Exit"},
     {0, 0, 1, 1, 0}},
    {"VessikMenu", {u"Encrypt", u"Decrypt"}, {0, 0}},
    {"WindowMenu", {u"Clear Original", u"Clear Encrypted", u"Clear All"}, {0, 1, 2}},
    {"HelpMenu", {u"About"}, {0}},
    {"NoCaptions", {}, {}},
    {"EmptyCaptionGetsNone", {u"", u"A"}, {-1, 0}},
    {"LowerCaseTakesTheUpperCaseLetter", {u"abc", u"Abc"}, {0, 1}},
    {"UpperCaseTakesTheLowerCaseLetter", {u"X", u"xy"}, {0, 1}},
    {"DigitsAreLetters", {u"1st", u"1 2", u"12"}, {0, 2, -1}},
    {"LeadingPunctuationAndSpacesSkipped", {u"...", u"  (New)"}, {-1, 3}},
    {"NoFreeLetterGetsNone", {u"Ab", u"ba", u"BAB", u"C"}, {0, 0, -1, 0}},
    // Cyrillic and accented letters are never access letters, not even where they look Latin.
    {"NonLatinLettersSkipped", {u"\u0410\u0431\u0432x", u"\u00c9t\u00e9", u"\u0430"}, {3, 1, -1}},
    {"AmpersandIsPlainText", {u"&&B", u"&B"}, {2, -1}},
};

INSTANTIATE_TEST_SUITE_P(Captions, AccessLetters, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<AccessLetterCase> &row) { return row.param.name; });

} // namespace
