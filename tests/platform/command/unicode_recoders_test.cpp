// The Unicode converters of the Windows build treat every byte as ICU's converters of the same names do: the
// same bytes and the same count of "?" for any input cut into any pieces, malformed ones, byte-order marks and
// halves of surrogate pairs included.

#include "platform/command/text_recoding.h"
#include "platform/command/unicode_recoders.h"
#include "platform/core/code_page.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using platform::CodePage;
using platform::UnicodeForm;

// The form picks the converter under test, while `unit` (bytes in a code unit) and `littleEndian`
// only steer how randomInput writes its bytes. The two are separate so that plain UTF-16 can be
// fed input in either byte order.
struct FormCase
{
    const char *name;
    UnicodeForm form;
    std::size_t unit;
    bool littleEndian;
};

class UnicodeRecoders : public testing::TestWithParam<FormCase>
{
};

std::string convertInPieces(platform::Recoder &recoder, const std::string &bytes, std::mt19937 &random)
{
    std::string out;
    for (std::size_t at = 0; at < bytes.size();) {
        // Pieces are 0 to 6 bytes long, so a four-byte unit can be cut anywhere or come with part
        // of the next. The number of draws depends only on the input's size and the engine, so
        // equal inputs with equally seeded engines are cut alike.
        const std::size_t length = std::min<std::size_t>(bytes.size() - at, random() % 7);
        recoder.convert(std::string_view(bytes).substr(at, length), out);
        at += length;
    }
    recoder.finish(out);
    return out;
}

// Units of the form: letters, marks, surrogates alone and in pairs, values beyond Unicode; and stray bytes.
std::string randomInput(std::mt19937 &random, const FormCase &form)
{
    static const char32_t units[] = {u'a',    u'Ж',     u'я', u'€', 0xFEFF, 0xFFFE, 0xD83D, 0xDE00,
                                     0x1F600, 0x110000, 0x7F, 0x98, u'\n',  u'\r',  0};
    std::string bytes;
    const std::size_t count = random() % 40;
    for (std::size_t i = 0; i < count; ++i) {
        // About one time in seventeen a single byte goes in instead of a unit. It shifts every
        // later unit off its boundary until further stray bytes restore it, and can leave an
        // incomplete unit at the end.
        if (random() % 17 == 0) {
            bytes += static_cast<char>(random());
            continue;
        }
        char32_t unit = units[random() % std::size(units)];
        // Values that don't fit two bytes become a high surrogate instead of being cut off.
        // Followed by 0xDE00 it forms a valid pair, U+10FE00; before most other units it stands
        // alone.
        if (form.unit == 2 && unit > 0xFFFF)
            unit = 0xDBFF;
        for (std::size_t k = 0; k < form.unit; ++k) {
            // For 0x0416 in two bytes, little-endian shifts by 0 and then 8, giving 16 04;
            // big-endian shifts by 8 and then 0, giving 04 16.
            const std::size_t shift = 8 * (form.littleEndian ? k : form.unit - 1 - k);
            bytes += static_cast<char>((unit >> shift) & 0xFF);
        }
    }
    return bytes;
}

TEST_P(UnicodeRecoders, ReadAsIcuReads)
{
    std::mt19937 random(41);
    const CodePage &cp1251 = CodePage::windows(1251);
    for (int round = 0; round < 3000; ++round) {
        const std::string input = randomInput(random, GetParam());
        const auto ours = platform::unicodeToCodePage(GetParam().form, cp1251);
        const auto icu = platform::recoderToCodePage(platform::canonicalNameOf(GetParam().form), cp1251);
        // Two engines with one seed give both recoders the same cuts. A single shared engine would
        // have moved on after the first conversion and cut the second differently.
        std::mt19937 pieces(round);
        std::mt19937 samePieces(round);
        const std::string expected = convertInPieces(*icu, input, pieces);
        ASSERT_EQ(convertInPieces(*ours, input, samePieces), expected) << testing::PrintToString(input);
        // Equal bytes don't prove equal counts, so the counts are compared too, once both recoders
        // have finished.
        ASSERT_EQ(ours->substituted(), icu->substituted()) << testing::PrintToString(input);
    }
}

TEST_P(UnicodeRecoders, WriteAsIcuWrites)
{
    std::mt19937 random(43);
    const CodePage &cp1251 = CodePage::windows(1251);
    for (int round = 0; round < 300; ++round) {
        std::string input;
        // The length, 0 to 49, is drawn once in the initializer and counted down; a draw in the
        // condition would be repeated at every step.
        for (std::size_t i = random() % 50; i > 0; --i)
            input += static_cast<char>(random());
        const auto ours = platform::codePageToUnicode(cp1251, GetParam().form);
        const auto icu = platform::recoderFromCodePage(cp1251, platform::canonicalNameOf(GetParam().form));
        std::mt19937 pieces(round);
        std::mt19937 samePieces(round);
        // Two texts one after the other through the same recoder: a mark starts each.
        std::string expected = convertInPieces(*icu, input, pieces);
        // The engine carries on from the first text, so the second is cut in other places, yet
        // still alike for both recoders because `samePieces` moves on in step. The finish at the
        // end of the first text is what lets the second begin as a new one.
        expected += convertInPieces(*icu, input, pieces);
        std::string got = convertInPieces(*ours, input, samePieces);
        got += convertInPieces(*ours, input, samePieces);
        ASSERT_EQ(got, expected) << testing::PrintToString(input);
        ASSERT_EQ(ours->substituted(), icu->substituted());
    }
}

// The first two rows share a form and differ in the byte order of the generated input, which
// matters to ReadAsIcuReads; WriteAsIcuWrites uses only the form.
INSTANTIATE_TEST_SUITE_P(Icu, UnicodeRecoders,
                         testing::Values(FormCase{"Utf16", UnicodeForm::Utf16, 2, false},
                                         FormCase{"Utf16MarkedLittleEndian", UnicodeForm::Utf16, 2, true},
                                         FormCase{"Utf16LittleEndian", UnicodeForm::Utf16LittleEndian, 2, true},
                                         FormCase{"Utf16BigEndian", UnicodeForm::Utf16BigEndian, 2, false},
                                         FormCase{"Utf32", UnicodeForm::Utf32, 4, false},
                                         FormCase{"Utf32LittleEndian", UnicodeForm::Utf32LittleEndian, 4, true},
                                         FormCase{"Utf32BigEndian", UnicodeForm::Utf32BigEndian, 4, false}),
                         [](const testing::TestParamInfo<FormCase> &row) { return std::string(row.param.name); });

TEST(UnicodeRecoders, KnowTheNamesIcuGivesThem)
{
    for (const char *name : {"UTF-8", "UTF-16", "UTF-16LE", "UTF-16BE", "UTF-32", "UTF-32LE", "UTF-32BE"}) {
        const std::optional<UnicodeForm> form = platform::unicodeFormNamed(name);
        // The assertion stops the test before an empty result is dereferenced below.
        ASSERT_TRUE(form) << name;
        // Going from name to form and back has to return the same spelling, since the tests above
        // pass canonicalNameOf's result to the recoders looked up by name.
        EXPECT_STREQ(platform::canonicalNameOf(*form), name);
        EXPECT_EQ(platform::canonicalEncodingName(name), std::optional<std::string>(name));
    }
    // Every other name the converters know, as ICU knows it.
    for (const char *alias : {"utf8",
                              "cp1208",
                              "ibm-1208",
                              "windows-65001",
                              "unicode-1-1-utf-8",
                              "utf16",
                              "ISO-10646-UCS-2",
                              "unicode",
                              "csUnicode",
                              "ucs-2",
                              "x-utf-16le",
                              "UnicodeLittleUnmarked",
                              "ibm-1202",
                              "x-utf-16be",
                              "UnicodeBigUnmarked",
                              "ibm-1200",
                              "ISO-10646-UCS-4",
                              "ucs-4",
                              "csUCS4",
                              "UTF32_LittleEndian",
                              "ibm-1234",
                              "UTF32_BigEndian",
                              "ibm-1232"}) {
        const std::optional<UnicodeForm> form = platform::unicodeFormNamed(alias);
        ASSERT_TRUE(form) << alias;
        // Both lookups must lead to one encoding: "utf8" has to give the form whose canonical name
        // is "UTF-8" and also resolve to "UTF-8" by name. An alias matched to the wrong form fails
        // here.
        EXPECT_EQ(platform::canonicalEncodingName(alias), std::optional<std::string>(platform::canonicalNameOf(*form)))
            << alias;
    }
}

} // namespace
