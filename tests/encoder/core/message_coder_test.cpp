// The coders a text of many messages goes through: message after message, in pieces of any size, the same
// results as EncodeMessage and DecodeMessage give each message whole.

#include "encoder/core/coding.h"
#include "tests/encoder/cp1251_text.h"

#include <gtest/gtest.h>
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

} // namespace
