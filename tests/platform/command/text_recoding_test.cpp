// Converting texts between character encodings and the code pages as they stream through in pieces.

#include "platform/command/text_recoding.h"
#include "platform/core/code_page.h"
#include "tests/support/unicode_text.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using platform::CodePage;
using namespace std::string_literals;

// Converts in pieces cut at random places, one byte or a whole character's worth at a time included.
std::string convertInPieces(platform::Recoder &recoder, const std::string &bytes, std::mt19937 &random)
{
    std::string out;
    for (std::size_t at = 0; at < bytes.size();) {
        // A length runs from 0 to 5, so an empty piece also reaches convert; `at` then stays put
        // and the loop draws again. A four-byte character can arrive whole or split at any of its
        // bytes.
        const std::size_t length = std::min<std::size_t>(bytes.size() - at, random() % 6);
        recoder.convert(std::string_view(bytes).substr(at, length), out);
        at += length;
    }
    // Only the end of the text shows that a sequence still held back is incomplete, so the output
    // and the count are compared after this call.
    recoder.finish(out);
    return out;
}

// The code page's bytes for a well-formed UTF-8 text, by a plain conversion of its own and the code page's table.
std::string throughUtf16(const std::string &utf8, const CodePage &codePage)
{
    return codePage.encode(testing_support::utf16Of(utf8));
}

std::string randomUtf8(std::mt19937 &random, std::size_t characters)
{
    // The pieces take one to four bytes each in UTF-8. The `s` suffix keeps the zero byte, which a
    // plain literal would turn into an empty string. No piece is a question mark, and the count in
    // AgreesWithAPlainConversionWhateverThePieces relies on that: add one here and the count
    // breaks.
    static const std::vector<std::string> pieces = {"a", "Z", " ", "\r\n", "\0"s, "я", "Ё",        "é", "€",
                                                    "—", "№", "ß", "♔",    "日",  "😀", "\xC2\xA0", "ї", "\x7F"};
    std::string text;
    for (std::size_t i = 0; i < characters; ++i)
        text += pieces[random() % pieces.size()];
    return text;
}

struct PageCase
{
    const char *name;
    int codePage;
};

class Utf8Recoding : public testing::TestWithParam<PageCase>
{
};

TEST_P(Utf8Recoding, AgreesWithAPlainConversionWhateverThePieces)
{
    const CodePage &codePage = CodePage::windows(GetParam().codePage);
    // Seeding with the code page's number gives each row its own texts and the same ones on every
    // run, so a failing round can be repeated.
    std::mt19937 random(static_cast<unsigned>(GetParam().codePage));
    for (int round = 0; round < 500; ++round) {
        const std::string text = randomUtf8(random, random() % 50);
        // A new recoder for each round starts its count of substitutions at zero, as the
        // comparison with a single text's question marks needs.
        const auto recoder = platform::recoderToCodePage("utf-8", codePage);
        const std::string bytes = convertInPieces(*recoder, text, random);
        const std::string expected = throughUtf16(text, codePage);
        ASSERT_EQ(bytes, expected) << "round " << round;
        // Since randomUtf8 never puts in a question mark, each one in the expected bytes stands
        // for a character the code page lacks.
        std::size_t questionMarks = 0;
        for (const char c : expected)
            questionMarks += c == '?' ? 1 : 0;
        ASSERT_EQ(recoder->substituted(), questionMarks) << "round " << round;
    }
}

TEST_P(Utf8Recoding, BackToUtf8GivesTheCodePagesCharacters)
{
    const CodePage &codePage = CodePage::windows(GetParam().codePage);
    std::mt19937 random(static_cast<unsigned>(GetParam().codePage) + 1);
    std::string bytes;
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int byte = 0; byte < 256; ++byte)
        bytes += static_cast<char>(byte);
    const auto recoder = platform::recoderFromCodePage(codePage, "UTF-8");
    const std::string text = convertInPieces(*recoder, bytes, random);
    std::u16string expected;
    // Undefined bytes are counted apart from the text here: the input holds every byte value, 0x3F
    // included, so a question mark in the result may be a real one.
    std::size_t undefined = 0;
    for (int byte = 0; byte < 256; ++byte) {
        const auto character = codePage.toUnicode(static_cast<unsigned char>(byte));
        expected += character.value_or(u'?');
        undefined += character ? 0 : 1;
    }
    EXPECT_EQ(text, testing_support::utf8Of(expected));
    EXPECT_EQ(recoder->substituted(), undefined);
}

INSTANTIATE_TEST_SUITE_P(Table, Utf8Recoding,
                         testing::Values(PageCase{"Cyrillic", 1251}, PageCase{"Western", 1252},
                                         PageCase{"CentralEuropean", 1250}, PageCase{"Thai", 874}),
                         [](const testing::TestParamInfo<PageCase> &row) { return std::string(row.param.name); });

// One row gives malformed or marked input, the exact output expected and the count of
// substitutions, which is checked separately from the bytes.
struct MalformedCase
{
    const char *name;
    std::string utf8;
    std::string bytes; // in Windows-1251
    std::size_t substituted;
};

class MalformedUtf8 : public testing::TestWithParam<MalformedCase>
{
};

TEST_P(MalformedUtf8, BecomesOneQuestionMarkForEachMaximalPart)
{
    // Each way of feeding gets its own recoder, so neither the count nor a held-back byte passes
    // from the whole text to the byte-by-byte one.
    for (const bool inPieces : {false, true}) {
        const auto recoder = platform::recoderToCodePage("UTF-8", CodePage::windows(1251));
        std::string out;
        if (inPieces) {
            // The view points at the loop's own variable and is dead after the call, so a recoder
            // has to copy the bytes of an unfinished sequence, not keep the view.
            for (const char c : GetParam().utf8)
                recoder->convert(std::string_view(&c, 1), out);
        } else {
            recoder->convert(GetParam().utf8, out);
        }
        recoder->finish(out);
        EXPECT_EQ(out, GetParam().bytes) << (inPieces ? "byte by byte" : "whole");
        EXPECT_EQ(recoder->substituted(), GetParam().substituted);
    }
}

// A maximal part is the longest start of a sequence that could still have become valid. E2 82
// before "z" is such a start and gives one mark for two bytes; ED cannot be followed by A0, so ED
// A0 80 gives three. In D0 7A D1 D1 8F, D0 and the first D1 each give a mark, while D1 8F is a
// whole "я", 0xFF in the code page.
INSTANTIATE_TEST_SUITE_P(Table, MalformedUtf8,
                         testing::Values(MalformedCase{"LoneContinuation", "a\x80z", "a?z", 1},
                                         MalformedCase{"OverlongTwoBytes", "\xC0\xAF", "??", 2},
                                         MalformedCase{"TwoByteLeadWithoutItsSecond", "\xD0z\xD1\xD1\x8F", "?z?\xFF",
                                                       2},
                                         MalformedCase{"TruncatedInTheMiddle", "\xE2\x82z", "?z", 1},
                                         MalformedCase{"TruncatedAtTheEnd", "\xD0\xB0\xD0", "\xE0?", 1},
                                         MalformedCase{"Surrogate", "\xED\xA0\x80", "???", 3},
                                         MalformedCase{"BeyondUnicode", "\xF4\x90\x80\x80", "????", 4},
                                         MalformedCase{"InvalidLead", "\xFF\xFE", "??", 2},
                                         MalformedCase{"ByteOrderMarkAtTheStart", "\xEF\xBB\xBF\xD1\x8F", "\xFF", 0},
                                         MalformedCase{"ByteOrderMarkLater", "\xD1\x8F\xEF\xBB\xBF", "\xFF?", 1}),
                         [](const testing::TestParamInfo<MalformedCase> &row) { return std::string(row.param.name); });

TEST(Recoding, ByteOrderMarkOfAPartLaterInTheTextIsACharacter)
{
    const auto recoder = platform::recoderToCodePage("UTF-8", CodePage::windows(1251));
    std::string out;
    // This has to come before the first convert, while the recoder still takes what follows for
    // the start of a text.
    recoder->setAtTextStart(false);
    recoder->convert("\xEF\xBB\xBFz", out);
    EXPECT_EQ(out, "?z");
    recoder->finish(out);
    // After finish the recoder is at the start of a new text, so the same mark is now dropped.
    // Output is appended: "?z" from before plus "z" gives "?zz".
    recoder->convert("\xEF\xBB\xBFz", out);
    EXPECT_EQ(out, "?zz");
}

struct EncodingCase
{
    const char *name;
    const char *encoding;
    std::string encoded;
    std::string bytes; // in Windows-1251
    std::size_t substituted;
};

class OtherEncodings : public testing::TestWithParam<EncodingCase>
{
};

TEST_P(OtherEncodings, GoToTheCodePageAndBack)
{
    std::mt19937 random(3);
    const CodePage &cp1251 = CodePage::windows(1251);
    const auto in = platform::recoderToCodePage(GetParam().encoding, cp1251);
    // The count is read in a statement of its own, after the conversion has finished, because the
    // end of the input may still add to it.
    EXPECT_EQ(convertInPieces(*in, GetParam().encoded, random), GetParam().bytes);
    EXPECT_EQ(in->substituted(), GetParam().substituted);
}

// Literals with zero bytes need the `s` suffix to keep their full length. "\xC6" and "a" are
// written apart because "a" is a hex digit and would join the escape. In the first row FF FE
// selects little-endian, so 16 04 is U+0416, "Ж", and becomes 0xC6; in the second the pair D83D
// DE00 is one character and costs one mark.
INSTANTIATE_TEST_SUITE_P(Table, OtherEncodings,
                         testing::Values(EncodingCase{"Utf16WithByteOrderMark", "UTF-16",
                                                      "\xFF\xFE\x16\x04"
                                                      "a\0"s,
                                                      "\xC6"
                                                      "a",
                                                      0},
                                         EncodingCase{"Utf16BigEndian", "utf-16be", "\x04\x16\0a\xD8\x3D\xDE\x00"s,
                                                      "\xC6"
                                                      "a?",
                                                      1},
                                         EncodingCase{"Koi8R", "koi8-r", "\xF6\xC1", "\xC6\xE0", 0},
                                         EncodingCase{"Latin1", "latin1", "caf\xE9 \xA4", "caf? \xA4", 1},
                                         EncodingCase{"Utf32", "UTF-32LE", "\x16\x04\0\0"s, "\xC6", 0}),
                         [](const testing::TestParamInfo<EncodingCase> &row) { return std::string(row.param.name); });

TEST(Recoding, FromTheCodePageToOtherEncodingsSubstitutesAndCounts)
{
    const CodePage &cp1251 = CodePage::windows(1251);
    const auto latin1 = platform::recoderFromCodePage(cp1251, "ISO-8859-1");
    std::string out;
    // "Ж" has no place in Latin-1, 0x98 is undefined in Windows-1251, the no-break space is in both.
    latin1->convert("a\xC6\x98\xA0", out);
    latin1->finish(out);
    EXPECT_EQ(out, "a??\xA0");
    EXPECT_EQ(latin1->substituted(), 2u);

    const auto utf16 = platform::recoderFromCodePage(cp1251, "UTF-16LE");
    out.clear();
    utf16->convert("\xC6", out);
    utf16->convert("\x98", out);
    utf16->finish(out);
    // A substitute is written in the target encoding as well: 0x98 becomes 3F 00, two bytes, and
    // the `s` suffix keeps the last zero. UTF-16LE writes no byte-order mark ahead of the text.
    EXPECT_EQ(out, "\x16\x04?\0"s);
}

TEST(Recoding, KnowsEncodingsByTheirNames)
{
    EXPECT_EQ(platform::canonicalEncodingName("utf8"), std::optional<std::string>("UTF-8"));
    // Only that the name is known is checked here, not the spelling it resolves to.
    EXPECT_NE(platform::canonicalEncodingName("KOI8-R"), std::nullopt);
    EXPECT_EQ(platform::canonicalEncodingName("klingon"), std::nullopt);
    EXPECT_EQ(platform::canonicalEncodingName(""), std::nullopt);
    // An unknown name is an empty result when looked up, but an exception when a recoder is asked
    // for.
    EXPECT_THROW(platform::recoderToCodePage("klingon", CodePage::windows(1251)), std::invalid_argument);
}

} // namespace
