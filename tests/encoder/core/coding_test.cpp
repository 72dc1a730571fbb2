/*
 * Tests encoding and decoding of Windows-1251 messages in three ways: against tables of worked
 * answers, by round trips on random texts, and against slower forms that do one square search per
 * symbol or plain arithmetic. Table rows are written in UTF-8, converted to Windows-1251 for the
 * call and converted back for comparison. Suites that use the shared square derive from
 * BuiltSquare, because without a built square the coding merely lowers its input. Random
 * generators have fixed seeds, so a failing round comes up again on the next run.
 */
#include "encoder/core/coding.h"
#include "encoder/core/lowering.h"
#include "encoder/core/plain_coding.h"
#include "tests/encoder/cp1251_text.h"

#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>

namespace {

using encoder::Alphabet;
using encoder::DecodeMessage;
using encoder::EncodeMessage;
using encoder::KeyStream;
using encoder_testing::cp1251;
using encoder_testing::utf8;

// Every coding test runs against the program's square, built as the window builds it.
class BuiltSquare : public testing::Test
{
protected:
    // Runs once before the first test of each suite, so any suite can be run alone.
    static void SetUpTestSuite() { encoder::BuildAlphabetSquare(); }
};

struct CodingCase
{
    const char *name;
    const char *input; // UTF-8; the message when encoding, the code when decoding
    const char *key;
    const char *expected;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const CodingCase &row, std::ostream *out)
{
    *out << row.name;
}

std::string caseName(const testing::TestParamInfo<CodingCase> &info)
{
    return info.param.name;
}

// Expected codes worked out from the indices in the Alphabet: code index = (i(m) + i(k)) mod 34, with
// space 0, а 1, б 2, в 3, ..., е 6, ё 7, ж 8, ..., я 33.
class Encoding : public BuiltSquare, public testing::WithParamInterface<CodingCase>
{
};

TEST_P(Encoding, GivesTheCode)
{
    // The conversion makes every character one byte, so the length check below counts characters,
    // which it could not do on the UTF-8 literals.
    const std::string code = EncodeMessage(cp1251(GetParam().input), cp1251(GetParam().key));
    EXPECT_EQ(utf8(code), GetParam().expected);
    EXPECT_EQ(code.size(), cp1251(GetParam().input).size());
}

// Encoding remembers the last row and column found. With key "в", "а1б," gives 1+3=4 г, then г
// again for the digit, 2+3=5 д, then д again for the comma. With key "1в", the first symbol of
// "аб" has no column yet and passes as it is, while the second gives 2+3=5 д.
INSTANTIATE_TEST_SUITE_P(
    Table, Encoding,
    testing::Values(
        // п17+к12=ы29, р18+л13=я33, и10+ю32=ж8, в3+ч25=ъ28, е6+к12=р18, т20+л13=я33, space+ю=ю, м14+ч25=д5, ...
        CodingCase{"KeyShorterThanMessage", "привет мир", "ключ", "ыэжъряюдфэ"},
        CodingCase{"KeyAsLongAsMessage", "шифр", "ключ", "гхтз"},
        CodingCase{"KeyLongerThanMessageUsesItsStart", "да", "ключ", "пм"},
        CodingCase{"CapitalsFoldOntoTheAlphabet", "ПРИВЕТ МИР", "КЛЮЧ", "ыэжъряюдфэ"},
        CodingCase{"CapitalYoIsYoNotYe", "ЁЛКА", "ё", "мтсж"}, CodingCase{"YeAndYoAreDistinct", "её", "б", "жз"},
        CodingCase{"IndexSumWrapsAround", "яя", "бв", "аб"},
        CodingCase{"OutsideAtStartPassesThrough", "12ая", "б", "12ва"},
        CodingCase{"OutsideAfterAlphabetIsCodedAsTheLastAlphabetSymbol", "а1б,", "в", "ггдд"},
        CodingCase{"LatinIsLoweredAndPassesThroughBeforeAnyAlphabetSymbol", "Hello мир", "к", "helloкшфь"},
        CodingCase{"KeyOutsideAtStartPassesThrough", "аб", "1в", "ад"},
        CodingCase{"KeyOutsideActsAsTheLastKeySymbol", "абв", "б!", "вгд"},
        CodingCase{"KeyOfSpacesGivesTheMessage", "тест", "   ", "тест"},
        CodingCase{"SpaceInMessageGivesTheKeySymbol", " а", "вг", "вд"},
        CodingCase{"EmptyKeyGivesTheLoweredMessage", "Привет, Мир!", "", "привет, мир!"},
        CodingCase{"EmptyMessage", "", "ключ", ""}, CodingCase{"EmptyMessageAndEmptyKey", "", "", ""}),
    caseName);

// Expected texts: decoded index = (i(c) - i(k)) mod 34, the remainder from 0 to 33.
class Decoding : public BuiltSquare, public testing::WithParamInterface<CodingCase>
{
};

// A symbol passes through, lowered, wherever it or the key symbol over it is outside the Alphabet;
// nothing is carried over from the position before.
TEST_P(Decoding, GivesTheText)
{
    const std::string text = DecodeMessage(cp1251(GetParam().input), cp1251(GetParam().key));
    EXPECT_EQ(utf8(text), GetParam().expected);
    EXPECT_EQ(text.size(), cp1251(GetParam().input).size());
}

// Wrapping downwards: а under б is 1-2=-1, which becomes 33, я. For code "ввв" and key "б1",
// position one gives 3-2=1 а, position two meets the digit and keeps в, and position three is а
// again.
INSTANTIATE_TEST_SUITE_P(Table, Decoding,
                         testing::Values(CodingCase{"KeyShorterThanCode", "ыэжъряюдфэ", "ключ", "привет мир"},
                                         CodingCase{"KeyAsLongAsCode", "гхтз", "ключ", "шифр"},
                                         CodingCase{"KeyLongerThanCode", "пм", "ключ", "да"},
                                         CodingCase{"CapitalsInCodeAndKey", "ЫЭЖЪРЯЮДФЭ", "КЛЮЧ", "привет мир"},
                                         CodingCase{"CapitalYoInCode", "МТСЖ", "Ё", "ёлка"},
                                         CodingCase{"IndexDifferenceWrapsAround", " а", "бв", "юю"},
                                         CodingCase{"CodeOutsideTheAlphabetPassesThrough", "1а!", "б", "1я!"},
                                         CodingCase{"LatinCapitalsInCodeAreLowered", "AZ", "б", "az"},
                                         CodingCase{"KeyOutsideAtStartPassesThrough", "аб", "1", "аб"},
                                         // Unlike encoding, the numbers start again at every position.
                                         CodingCase{"KeyOutsideDoesNotActAsTheLastKeySymbol", "ввв", "б1", "ава"},
                                         CodingCase{"KeyOfSpacesGivesTheCode", "тест", "  ", "тест"},
                                         CodingCase{"EmptyKeyGivesTheLoweredCode", "ПРИВЕТ, мир", "", "привет, мир"},
                                         CodingCase{"EmptyCode", "", "ключ", ""},
                                         CodingCase{"EmptyCodeAndEmptyKey", "", "", ""}),
                         caseName);

TEST(KeyStreamTest, RepeatsTheKeyFromItsFirstSymbolAndCutsItAtTheLength)
{
    EXPECT_EQ(utf8(KeyStream::text(cp1251("ключ"), 10)), "ключключкл");
    EXPECT_EQ(utf8(KeyStream::text(cp1251("ключ"), 4)), "ключ");
    EXPECT_EQ(utf8(KeyStream::text(cp1251("ключ"), 2)), "кл");
    EXPECT_EQ(KeyStream::text(cp1251("ключ"), 0), "");
}

// There is nothing to repeat, so the result is shorter than the length asked for; callers that
// index it by message position have to check its size.
TEST(KeyStreamTest, EmptyKeyFormsNoKeyStream)
{
    EXPECT_EQ(KeyStream::text("", 5), "");
}

// Alphabet symbols only, all of them lowercase, so lowering leaves such a text as it is and a
// round trip can give it back exactly.
std::string randomAlphabetText(std::mt19937 &random, std::size_t length)
{
    std::uniform_int_distribution<std::size_t> pick(0, Alphabet.size() - 1);
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text.push_back(Alphabet[pick(random)]);
    return text;
}

using RoundTrip = BuiltSquare;

// This holds only for texts made of Alphabet symbols. "а1б," under key "в" becomes "ггдд", which
// decodes to "аабб": the digit and the comma are lost.
TEST_F(RoundTrip, DecodingTheCodeWithItsKeyGivesTheMessageBack)
{
    std::mt19937 random(20240601);
    std::uniform_int_distribution<std::size_t> messageLength(0, 300);
    std::uniform_int_distribution<std::size_t> keyLength(1, 40);
    for (int round = 0; round < 500; ++round) {
        const std::string message = randomAlphabetText(random, messageLength(random));
        const std::string key = randomAlphabetText(random, keyLength(random));
        const std::string code = EncodeMessage(message, key);
        ASSERT_EQ(DecodeMessage(code, key), message)
            << "message \"" << utf8(message) << "\", key \"" << utf8(key) << '"';
    }
}

TEST_F(RoundTrip, KeyActsAsItsRepetitionCutToTheMessage)
{
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        const std::string message = randomAlphabetText(random, 1 + random() % 60);
        const std::string key = randomAlphabetText(random, 1 + random() % 80);
        std::string laid;
        // The key has at least one symbol here; with an empty one this loop would never end.
        while (laid.size() < message.size())
            laid += key;
        laid.resize(message.size());
        ASSERT_EQ(EncodeMessage(message, key), EncodeMessage(message, laid));
    }
}

TEST_F(RoundTrip, AnyBytesKeepTheirLength)
{
    std::mt19937 random(99);
    // Drawn as int because the standard distribution is not defined for char types. Zero bytes are
    // left out, and key lengths run from 0 to 9, so empty keys are covered too.
    std::uniform_int_distribution<int> byte(1, 255);
    for (int round = 0; round < 200; ++round) {
        std::string message(random() % 100, '\0');
        std::string key(random() % 10, '\0');
        for (char &c : message)
            c = static_cast<char>(byte(random));
        for (char &c : key)
            c = static_cast<char>(byte(random));
        ASSERT_EQ(EncodeMessage(message, key).size(), message.size());
        ASSERT_EQ(DecodeMessage(message, key).size(), message.size());
    }
}

TEST_F(RoundTrip, LongMessageIsCodedWhole)
{
    std::mt19937 random(3);
    const std::string message = randomAlphabetText(random, 1'000'000);
    // Twelve symbols, which do not divide a million evenly, so the last repetition of the key is
    // cut short.
    const std::string key = cp1251("длинный ключ");
    const std::string code = EncodeMessage(message, key);
    ASSERT_EQ(code.size(), message.size());
    EXPECT_EQ(DecodeMessage(code, key), message);
}

// The coding steps written out plainly, one search per symbol, to hold the table-driven coding against.
std::string referenceEncode(std::string_view message, std::string_view key)
{
    const encoder::AlphabetSquare &square = encoder::alphabetSquare();
    const std::string m = encoder::lowerWindows1251(message);
    const std::string s = KeyStream::text(encoder::lowerWindows1251(key), m.size());
    std::string code;
    // Zero means that no Alphabet symbol has been met yet. Both numbers live outside the loop on
    // purpose: a symbol that is not found leaves the earlier number in force.
    int row = 0;
    int column = 0;
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (const int found = square.rowNumber(m[i]))
            row = found;
        // The key stream is shorter than the message only for an empty key; the column then stays
        // 0 and every symbol goes out lowered.
        if (i < s.size())
            if (const int found = square.columnNumber(s[i]))
                column = found;
        // For п under к the row is 18 and the column 13, so the cell's index is 18 + 13 - 2 = 29,
        // which is ы.
        code.push_back(row != 0 && column != 0 ? square.cell(row, column) : m[i]);
    }
    return code;
}

// Finds the code symbol in the row of the key symbol and takes the first-row symbol of that
// column. For ы under к: row 13, column 29 - 12 + 1 = 18, and cell(1, 18) is index 17, п.
std::string referenceDecode(std::string_view code, std::string_view key)
{
    const encoder::AlphabetSquare &square = encoder::alphabetSquare();
    const std::string c = encoder::lowerWindows1251(code);
    const std::string s = KeyStream::text(encoder::lowerWindows1251(key), c.size());
    std::string text;
    for (std::size_t i = 0; i < c.size(); ++i) {
        // Both numbers are declared inside the loop, unlike in referenceEncode, so each position
        // starts afresh. The search in a row is made only for a row that was found, as row number
        // 0 throws.
        const int row = i < s.size() ? square.rowNumber(s[i]) : 0;
        const int column = row != 0 ? square.columnNumberInRow(row, c[i]) : 0;
        text.push_back(column != 0 ? square.cell(1, column) : c[i]);
    }
    return text;
}

// Texts where symbols outside the Alphabet come alone and in runs, at the start and inside, in capitals too.
std::string randomMixedText(std::mt19937 &random, std::size_t length)
{
    // The three bytes at the end are given directly: 0x98 stands for no character in Windows-1251,
    // 0x01 is a control byte and 0xA0 is the no-break space.
    static const std::string pool = std::string(Alphabet) + cp1251("ЁАБЯ.,7 Zz") + std::string("\x98\x01\xA0", 3);
    std::string text;
    while (text.size() < length) {
        // One draw in eight adds a run of one to five equal digits or commas, long enough to show
        // whether the last found number is carried over several positions.
        const bool run = random() % 8 == 0;
        const char symbol = run ? cp1251("9,")[random() % 2] : pool[random() % pool.size()];
        text.append(run ? 1 + random() % 5 : 1, symbol);
    }
    // A run may overshoot the length asked for, so the surplus is cut.
    text.resize(length);
    return text;
}

using TableDrivenCoding = BuiltSquare;

TEST_F(TableDrivenCoding, AgreesWithTheStepByStepCoding)
{
    std::mt19937 random(2024);
    for (int round = 0; round < 2000; ++round) {
        // From 0 to 119 symbols, so empty messages are drawn too.
        const std::string message = randomMixedText(random, random() % 120);
        // Keys shorter than, as long as and longer than the message, some without any Alphabet symbol.
        const std::size_t keyLength = round % 10 == 0 ? message.size() : random() % 30;
        // Every seventh round has a key of digits only, for which no column is ever found and the
        // lowered message has to come back.
        const std::string key = round % 7 == 0 ? std::string(keyLength, '5') : randomMixedText(random, keyLength);
        ASSERT_EQ(utf8(EncodeMessage(message, key)), utf8(referenceEncode(message, key)))
            << "message \"" << utf8(message) << "\", key \"" << utf8(key) << '"';
        // The message itself is decoded here, not its code, so decoding also meets symbols outside
        // the Alphabet and does not rest on encoding being right.
        ASSERT_EQ(utf8(DecodeMessage(message, key)), utf8(referenceDecode(message, key)))
            << "code \"" << utf8(message) << "\", key \"" << utf8(key) << '"';
        // The plain form by the Alphabet's arithmetic, which the fuzz target and the benchmark share.
        ASSERT_EQ(utf8(EncodeMessage(message, key)), utf8(encoder::plain::encodeMessage(message, key)));
        ASSERT_EQ(utf8(DecodeMessage(message, key)), utf8(encoder::plain::decodeMessage(message, key)));
    }
}

// Messages longer than the stretch of key positions the coding lays out at once (a hundred and more), where the
// key's later rounds go on from the column number its first round ended with.
TEST_F(TableDrivenCoding, AgreesWithTheStepByStepCodingOnLongMessages)
{
    std::mt19937 random(2025);
    for (int round = 0; round < 300; ++round) {
        // From 100 to 599 symbols under keys of at most 30, so the key always goes round several
        // times. Its rounds can differ: with key "1в", "аааа" becomes "аггг", because the digit
        // has no number at first but acts as в from the second round on.
        const std::string message = randomMixedText(random, 100 + random() % 500);
        const std::string key = randomMixedText(random, 1 + random() % 30);
        ASSERT_EQ(utf8(EncodeMessage(message, key)), utf8(referenceEncode(message, key)))
            << "message \"" << utf8(message) << "\", key \"" << utf8(key) << '"';
        ASSERT_EQ(utf8(DecodeMessage(message, key)), utf8(referenceDecode(message, key)))
            << "code \"" << utf8(message) << "\", key \"" << utf8(key) << '"';
    }
}

// The empty square is passed as an argument, so the result does not depend on whether another
// suite has already built the shared one. No symbol is found in it, and lowering is all that
// remains.
TEST(UnbuiltSquare, CodesNothingAndPassesTheLoweredTextThrough)
{
    const encoder::AlphabetSquare empty;
    EXPECT_EQ(utf8(EncodeMessage(cp1251("Привет"), cp1251("ключ"), empty)), "привет");
    EXPECT_EQ(utf8(DecodeMessage(cp1251("Привет"), cp1251("ключ"), empty)), "привет");
}

} // namespace
