// The coders a text of many messages goes through: message after message, in pieces of any size, the same
// results as EncodeMessage and DecodeMessage give each message whole.

#include "encoder/core/coding.h"
#include "encoder/core/plain_coding.h"
#include "platform/core/byte_mapping.h"
#include "tests/encoder/cp1251_text.h"

#include <array>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using encoder_testing::cp1251;

// Bytes that matter to the coding: Alphabet symbols and their capitals, and bytes outside the Alphabet.
std::string randomText(std::mt19937 &random, std::size_t longest)
{
    static const std::string symbols = cp1251(" абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВЁЯ") + "az,.!09\t\xA0\x98";
    std::string text(random() % (longest + 1), ' ');
    for (char &c : text)
        c = random() % 10 == 0 ? static_cast<char>(random()) : symbols[random() % symbols.size()];
    return text;
}

struct CoderCase
{
    const char *name;
    bool encode;
    bool inPlace;
};

class MessageCoders : public testing::TestWithParam<CoderCase>
{
protected:
    void SetUp() override { encoder::BuildAlphabetSquare(); }
};

TEST_P(MessageCoders, CodeEachMessageAsTheWholeMessageFunction)
{
    std::mt19937 random(GetParam().encode ? 31 : 32);
    for (int round = 0; round < 300; ++round) {
        // Keys shorter and longer than the messages, and now and then empty.
        const std::string key = random() % 8 == 0 ? std::string() : randomText(random, 1 + random() % 40);
        encoder::MessageEncoder encoderOfKey(key);
        encoder::MessageDecoder decoderOfKey(key);
        for (int message = 0; message < 5; ++message) {
            const std::string text = randomText(random, 120);
            const std::string whole =
                GetParam().encode ? encoder::EncodeMessage(text, key) : encoder::DecodeMessage(text, key);
            std::string result;
            for (std::size_t at = 0; at < text.size();) {
                const std::size_t length = std::min<std::size_t>(text.size() - at, random() % 9);
                std::string piece = text.substr(at, length);
                std::string out(length, '\0');
                char *target = GetParam().inPlace ? piece.data() : out.data();
                if (GetParam().encode)
                    encoderOfKey.encode(piece, target);
                else
                    decoderOfKey.decode(piece, target);
                result += GetParam().inPlace ? piece : out;
                at += length;
            }
            ASSERT_EQ(result, whole) << "round " << round << ", message " << message;
            encoderOfKey.startMessage();
            decoderOfKey.startMessage();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Coding, MessageCoders,
                         testing::Values(CoderCase{"Encode", true, false}, CoderCase{"EncodeInPlace", true, true},
                                         CoderCase{"Decode", false, false}, CoderCase{"DecodeInPlace", false, true}),
                         [](const testing::TestParamInfo<CoderCase> &row) { return std::string(row.param.name); });

// A text of lines coded in pieces by encodeLines or decodeLines, in a single-byte encoding mapped to Windows-1251
// or in Windows-1251 itself: the same as converting the text, coding each line as a message of its own (its CR LF
// or LF kept) and converting the code back; the bytes that Windows-1251 lacks are counted. The lines are longer
// than the stretch of key positions the coders lay out at once, and short ones run through it too.
struct LinesCase
{
    const char *name;
    bool encode;
    const char *encoding; // none for Windows-1251
};

class LineCoders : public testing::TestWithParam<LinesCase>
{
protected:
    void SetUp() override { encoder::BuildAlphabetSquare(); }
};

std::string mapped(std::string_view bytes, const std::array<unsigned char, 256> &map)
{
    std::string result(bytes);
    for (char &c : result)
        c = static_cast<char>(map[static_cast<unsigned char>(c)]);
    return result;
}

// Each line coded whole as a message by the plain form, in Windows-1251.
std::string lineByLine(const std::string &text, const std::string &key, bool encode)
{
    std::string result;
    for (std::size_t from = 0; from <= text.size();) {
        std::size_t end = text.find('\n', from);
        const bool ended = end != std::string::npos;
        if (!ended)
            end = text.size();
        const std::size_t messageEnd = ended && end > from && text[end - 1] == '\r' ? end - 1 : end;
        const std::string message = text.substr(from, messageEnd - from);
        result += encode ? encoder::plain::encodeMessage(message, key) : encoder::plain::decodeMessage(message, key);
        result += text.substr(messageEnd, end - messageEnd + (ended ? 1 : 0));
        from = end + 1;
    }
    return result;
}

TEST_P(LineCoders, CodeEachLineAsAMessageOfItsOwn)
{
    const LinesCase &row = GetParam();
    std::optional<platform::ByteMapping> mapping;
    if (row.encoding) {
        mapping = platform::byteMappingBetween(row.encoding, platform::CodePage::windows(1251));
        ASSERT_TRUE(mapping);
    }
    std::mt19937 random(row.encode ? 41 : 42);
    for (int round = 0; round < 200; ++round) {
        const std::string key = random() % 8 == 0 ? std::string() : randomText(random, 1 + random() % 40);
        // Any bytes, line ends among them: LF, CR LF, a CR alone, a CR before a CR LF.
        std::string text;
        const int lines = static_cast<int>(random() % 6);
        for (int line = 0; line < lines; ++line) {
            std::string bytes = randomText(random, random() % 2 ? 20 : 400);
            for (char &c : bytes)
                c = random() % 100 == 0 ? static_cast<char>(random()) : c;
            text += bytes + (std::array<const char *, 4>{"\n", "\r\n", "\r", "\r\r\n"}[random() % 4]);
        }
        text += randomText(random, 30);
        const std::string windows1251 = mapping ? mapped(text, mapping->toCodePage) : text;
        const std::string coded = lineByLine(windows1251, key, row.encode);
        const std::string expected = mapping ? mapped(coded, mapping->fromCodePage) : coded;
        std::size_t lacking = 0;
        for (const char c : text)
            lacking += mapping && mapping->lackedByCodePage[static_cast<unsigned char>(c)] ? 1 : 0;

        encoder::MessageEncoder encoderOfKey = mapping ? encoder::MessageEncoder(row.encode ? key : "", *mapping)
                                                       : encoder::MessageEncoder(row.encode ? key : "");
        encoder::MessageDecoder decoderOfKey = mapping ? encoder::MessageDecoder(row.encode ? "" : key, *mapping)
                                                       : encoder::MessageDecoder(row.encode ? "" : key);
        std::string result = text;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t length = std::min<std::size_t>(text.size() - at, random() % 300);
            // A CR at a piece's end is held back while an LF may follow, as the coders ask.
            while (at + length < text.size() && length > 0 && text[at + length - 1] == '\r')
                ++length;
            const std::string_view piece(result.data() + at, length);
            if (row.encode)
                encoderOfKey.encodeLines(piece, result.data() + at);
            else
                decoderOfKey.decodeLines(piece, result.data() + at);
            at += length;
        }
        ASSERT_EQ(result, expected) << "round " << round;
        EXPECT_EQ(encoderOfKey.lacking() + decoderOfKey.lacking(), lacking) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Coding, LineCoders,
    testing::Values(LinesCase{"EncodeWindows1251", true, nullptr}, LinesCase{"DecodeWindows1251", false, nullptr},
                    LinesCase{"EncodeKoi8R", true, "koi8-r"}, LinesCase{"DecodeKoi8R", false, "koi8-r"},
                    LinesCase{"EncodeCp866", true, "cp866"}, LinesCase{"DecodeCp866", false, "cp866"},
                    LinesCase{"EncodeLatin1", true, "iso-8859-1"}),
    [](const testing::TestParamInfo<LinesCase> &row) { return std::string(row.param.name); });

} // namespace
