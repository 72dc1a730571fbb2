/*
 * Checks the Windows ANSI code page tables, the choice of a code page from a locale or from the
 * system, the mapping of bytes to visible characters, and the title made from a program's path.
 * Tables of cases feed the parameterized tests, and each row supplies a suffix for its test's
 * name. The visible byte map is built over a code page, so a wrong entry in a table can show in
 * the map's tests too. The test of the system's code page is picked at compile time: Windows
 * compares with GetACP, other systems set the locale variables of the whole process.
 */
#include "platform/core/app_title.h"
#include "platform/core/code_page.h"
#include "platform/core/visible_bytes.h"

#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using platform::CodePage;
using platform::VisibleByteMap;

TEST(CodePage, Windows1251DecodesCyrillicAndLeavesItsGapUndefined)
{
    const CodePage &cp = CodePage::windows(1251);
    // The two ends of the lower-case range а to я are checked, then Ё and ё, which lie outside the
    // alphabet's unbroken run.
    EXPECT_EQ(cp.toUnicode(0xE0), u'а');
    EXPECT_EQ(cp.toUnicode(0xFF), u'я');
    EXPECT_EQ(cp.toUnicode(0xA8), u'Ё');
    EXPECT_EQ(cp.toUnicode(0xB8), u'ё');
    EXPECT_EQ(cp.toUnicode(0x88), u'€');
    // A gap gives nullopt here, while decode() writes U+FFFD for it; likewise fromUnicode() gives
    // nullopt where encode() writes a question mark.
    EXPECT_EQ(cp.toUnicode(0x98), std::nullopt);
    EXPECT_EQ(cp.fromUnicode(u'Я'), 0xDF);
    EXPECT_EQ(cp.fromUnicode(u'ä'), std::nullopt);
}

struct GapCase
{
    int codePage;
    // Must be in ascending order, as the test collects the bytes from 0 to 255 and compares the
    // lists element by element.
    std::vector<int> undefined;
};

class CodePageGaps : public testing::TestWithParam<GapCase>
{
};

// The bytes that Microsoft's tables leave undefined, as Python's codecs (built from them) list them:
//   python3 -c 'print([hex(b) for b in range(256) if bytes([b]).decode("cp1253", "replace") == "\ufffd"])'
// ICU's tables, which the code pages are read from, define four bytes more: 0xAA in 1253, 0xDB to 0xDE and 0xFC
// to 0xFF in 874, left out here. ICU shows some gaps as C1 controls and fails on the others; both stay undefined.
TEST_P(CodePageGaps, LeavesExactlyTheUndefinedBytesUndefined)
{
    const CodePage &cp = CodePage::windows(GetParam().codePage);
    std::vector<int> undefined;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int byte = 0; byte < 256; ++byte) {
        if (!cp.toUnicode(static_cast<unsigned char>(byte)))
            undefined.push_back(byte);
    }
    // Comparing whole lists catches a gap that was filled as well as a defined byte that was lost;
    // the empty list of 1256 demands that all 256 bytes be defined.
    EXPECT_EQ(undefined, GetParam().undefined);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CodePageGaps,
    testing::Values(
        GapCase{874, {0x81, 0x82, 0x83, 0x84, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D,
                      0x8E, 0x8F, 0x90, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F}},
        GapCase{1250, {0x81, 0x83, 0x88, 0x90, 0x98}}, GapCase{1251, {0x98}},
        GapCase{1252, {0x81, 0x8D, 0x8F, 0x90, 0x9D}},
        GapCase{1253, {0x81, 0x88, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x98, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F, 0xD2, 0xFF}},
        GapCase{1254, {0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E}},
        GapCase{1255, {0x81, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F,
                       0xCA, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xFB, 0xFC, 0xFF}},
        GapCase{1256, {}}, GapCase{1257, {0x81, 0x83, 0x88, 0x8A, 0x8C, 0x90, 0x98, 0x9A, 0x9C, 0x9F, 0xA1, 0xA5}},
        GapCase{1258, {0x81, 0x8A, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9D, 0x9E}}),
    [](const testing::TestParamInfo<GapCase> &row) { return "Windows" + std::to_string(row.param.codePage); });

TEST(CodePage, EncodeSubstitutesQuestionMarkForMissingCharacters)
{
    const CodePage &cp = CodePage::windows(1252);
    // "ж" is not in Windows-1252, "€" is (0x80), and a character beyond the BMP is one missing character.
    EXPECT_EQ(cp.encode(u"aж€\U0001F600b"), std::string("a?\x80?b"));
    EXPECT_EQ(cp.decode("\xE9\x81"), std::u16string(u"é\uFFFD"));
}

TEST(CodePage, RejectsNumbersThatAreNoWindowsAnsiCodePage)
{
    // Both are real Windows code pages, 437 an OEM one and 65001 UTF-8, yet the lookup throws for
    // them instead of falling back to 1252.
    EXPECT_THROW(CodePage::windows(437), std::invalid_argument);
    EXPECT_THROW(CodePage::windows(65001), std::invalid_argument);
}

struct LocaleCase
{
    // Ends up in the test's name, so it must be unique in the table and hold only letters and
    // digits.
    const char *name;
    const char *locale;
    int codePage;
};

// A row shows as its name, not as the bytes of its fields.
void PrintTo(const LocaleCase &row, std::ostream *out)
{
    *out << row.name;
}

class AnsiCodePageForLocale : public testing::TestWithParam<LocaleCase>
{
};

TEST_P(AnsiCodePageForLocale, FollowsTheLanguage)
{
    EXPECT_EQ(platform::ansiCodePageForLocale(GetParam().locale), GetParam().codePage);
}

// The encoding and the modifier must not sway the result: de_DE@euro gives 1252, and be_BY gives
// 1251 without any suffix. C and POSIX name no language and give 1252.
INSTANTIATE_TEST_SUITE_P(
    Table, AnsiCodePageForLocale,
    testing::Values(LocaleCase{"Russian", "ru_RU.UTF-8", 1251}, LocaleCase{"Ukrainian", "uk_UA.UTF-8", 1251},
                    LocaleCase{"Belarusian", "be_BY", 1251}, LocaleCase{"Bulgarian", "bg_BG.CP1251", 1251},
                    LocaleCase{"Serbian", "sr_RS", 1251}, LocaleCase{"Macedonian", "mk_MK.UTF-8", 1251},
                    LocaleCase{"Czech", "cs_CZ.UTF-8", 1250}, LocaleCase{"Polish", "pl_PL", 1250},
                    LocaleCase{"Hungarian", "hu_HU.UTF-8", 1250}, LocaleCase{"Greek", "el_GR.UTF-8", 1253},
                    LocaleCase{"Turkish", "tr_TR.UTF-8", 1254}, LocaleCase{"Hebrew", "he_IL.UTF-8", 1255},
                    LocaleCase{"Arabic", "ar_EG.UTF-8", 1256}, LocaleCase{"Persian", "fa_IR", 1256},
                    LocaleCase{"Lithuanian", "lt_LT.UTF-8", 1257}, LocaleCase{"Latvian", "lv_LV", 1257},
                    LocaleCase{"Estonian", "et_EE.UTF-8", 1257}, LocaleCase{"Vietnamese", "vi_VN", 1258},
                    LocaleCase{"Thai", "th_TH.UTF-8", 874}, LocaleCase{"English", "en_US.UTF-8", 1252},
                    LocaleCase{"German", "de_DE@euro", 1252}, LocaleCase{"C", "C", 1252},
                    LocaleCase{"CUtf8", "C.UTF-8", 1252}, LocaleCase{"Posix", "POSIX", 1252},
                    LocaleCase{"Empty", "", 1252}),
    [](const testing::TestParamInfo<LocaleCase> &row) { return std::string(row.param.name); });

#ifdef _WIN32
TEST(SystemAnsiCodePage, IsTheSystemsOwnWhereItIsOneOfOurs)
{
    const int system = static_cast<int>(GetACP());
    // 874 lies apart from the run 1250 to 1258. A system set to UTF-8 reports 65001, which is
    // outside both, so 1252 is expected.
    const bool ours = system == 874 || (system >= 1250 && system <= 1258);
    EXPECT_EQ(platform::systemAnsiCodePage(), ours ? system : 1252);
}
#else
TEST(SystemAnsiCodePage, TakesLcAllBeforeLcCtypeBeforeLang)
{
    setenv("LC_ALL", "", 1);
    // The variables name different languages, so the result tells which one was read: Greek 1253
    // from LC_CTYPE, Thai 874 from LC_ALL, Russian 1251 from LANG.
    setenv("LC_CTYPE", "el_GR.UTF-8", 1);
    setenv("LANG", "ru_RU.UTF-8", 1);
    EXPECT_EQ(platform::systemAnsiCodePage(), 1253);
    setenv("LC_ALL", "th_TH.UTF-8", 1);
    EXPECT_EQ(platform::systemAnsiCodePage(), 874);
    setenv("LC_ALL", "", 1);
    setenv("LC_CTYPE", "", 1);
    EXPECT_EQ(platform::systemAnsiCodePage(), 1251);
    // The settings outlive this test within the process; LC_ALL outranks the Russian LANG for
    // whatever reads the locale later.
    setenv("LC_ALL", "C.UTF-8", 1);
}
#endif

class VisibleBytes : public testing::TestWithParam<int>
{
};

TEST_P(VisibleBytes, EveryByteHasItsOwnVisibleCharacterAndReadsBack)
{
    const VisibleByteMap map(CodePage::windows(GetParam()));
    std::set<char16_t> seen;
    for (int byte = 0; byte < 256; ++byte) {
        const char16_t shown = map.toVisible(static_cast<unsigned char>(byte));
        // Rules out the C0 controls, DEL at 0x7F and the C1 controls up to 0x9F; 0xA0, the
        // no-break space, passes.
        EXPECT_FALSE(shown < 0x20 || (shown >= 0x7F && shown < 0xA0)) << "byte " << byte << " shows a control";
        // insert() reports false for a character already in the set, so two bytes that look alike
        // to the map fail here.
        EXPECT_TRUE(seen.insert(shown).second) << "byte " << byte << " shares its character";
        EXPECT_EQ(map.toByte(shown), byte);
    }
    // The string starts with a zero byte, so the round trip also shows that the conversions go by
    // length and do not stop at a terminator.
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all.push_back(static_cast<char>(byte));
    EXPECT_EQ(map.toBytes(map.toText(all)), all);
}

INSTANTIATE_TEST_SUITE_P(EachCodePage, VisibleBytes,
                         testing::Values(874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258),
                         [](const testing::TestParamInfo<int> &row) { return "Windows" + std::to_string(row.param); });

// A plain test with a fixed code page, which runs once; the parameterized ones of the same name
// run under the EachCodePage prefix.
TEST(VisibleBytes, ControlBytesShowAsControlPicturesAndGapsAsBraille)
{
    const VisibleByteMap map(CodePage::windows(1251));
    EXPECT_EQ(map.toVisible(0), u'\u2400');
    // Pictures of the low controls sit at U+2400 plus the byte, so 10 gives U+240A; 127 breaks the
    // pattern with U+2421. The gap 0x98 shows at U+2800 plus the byte, U+2898.
    EXPECT_EQ(map.toVisible(10), u'\u240A');
    EXPECT_EQ(map.toVisible(13), u'\u240D');
    EXPECT_EQ(map.toVisible(127), u'\u2421');
    EXPECT_EQ(map.toVisible(0x98), u'\u2898');
    EXPECT_EQ(map.toVisible(0xC0), u'А');
    EXPECT_EQ(map.toVisible('A'), u'A');
}

TEST(VisibleBytes, TypedControlsKeepTheirBytesAndMissingCharactersBecomeQuestionMarks)
{
    const VisibleByteMap map(CodePage::windows(1252));
    // Raw controls are accepted besides the pictures that stand for them, so a typed tab becomes
    // byte 9 just as U+2409 does.
    EXPECT_EQ(map.toBytes(u"\ta\x01"), std::string("\ta\x01"));
    EXPECT_EQ(map.toBytes(u"жé\U0001F600"), std::string("?\xE9?"));
}

struct TitleCase
{
    const char *name;
    const char *path;
    const char *title;
};

// A row shows as its name, not as the bytes of its fields.
void PrintTo(const TitleCase &row, std::ostream *out)
{
    *out << row.name;
}

class ApplicationTitle : public testing::TestWithParam<TitleCase>
{
};

TEST_P(ApplicationTitle, IsTheFileNameCutAtItsFirstFullStopInLowerCaseAfterTheFirstLetter)
{
    // TOVRIN.v2.exe is cut to TOVRIN at the first full stop, then keeps its T and lowers the rest
    // to give Tovrin. A lower-case first letter is not raised.
    EXPECT_EQ(platform::applicationTitle(GetParam().path), GetParam().title);
}

// The backslash row has no platform guard, so both kinds of slash must end a folder on every
// system.
INSTANTIATE_TEST_SUITE_P(Table, ApplicationTitle,
                         testing::Values(TitleCase{"Plain", "/usr/bin/Tovrin", "Tovrin"},
                                         TitleCase{"Upper", "/opt/ENCODER", "Encoder"},
                                         TitleCase{"Extension", "C:\\Apps\\TOVRIN.EXE", "Tovrin"},
                                         TitleCase{"FirstDotCuts", "TOVRIN.v2.exe", "Tovrin"},
                                         TitleCase{"LowerFirstStays", "bin/tovrin", "tovrin"},
                                         TitleCase{"NoFolder", "Encoder", "Encoder"}),
                         [](const testing::TestParamInfo<TitleCase> &row) { return std::string(row.param.name); });

} // namespace
