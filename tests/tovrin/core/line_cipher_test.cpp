#include "tovrin/core/line_cipher.h"
#include "tovrin/core/line_cipher_batch.h"
#include "tovrin/core/plain_line_cipher.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

// Random bytes in which every byte value occurs once the string is at least 256 long.
std::string everyByteValue(std::size_t size, std::mt19937 &random)
{
    std::vector<char> values;
    for (int v = 0; v < 256; ++v) {
        values.push_back(static_cast<char>(v));
    }
    std::shuffle(values.begin(), values.end(), random);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = i < values.size() ? values[i] : static_cast<char>(byte(random));
    }
    std::shuffle(bytes.begin(), bytes.end(), random);
    return bytes;
}

std::string bytes(std::initializer_list<unsigned char> values)
{
    std::string result;
    for (const unsigned char v : values) {
        result.push_back(static_cast<char>(v));
    }
    return result;
}

const std::vector<std::uint16_t> kKeys = {0, 1, 255, 256, 0x1234, 0x8000, 0xB7E1, 0xFFFF};

// Known answers. The first is worked out by hand: key 0x1234, "AB": the first byte is 0x41 ^ 0x12 = 0x53; the
// state becomes (0x1234 + 0x53) * 25506 + 35581 = 121010539 = 0x796B mod 65536, so the second byte is
// 0x42 ^ 0x79 = 0x3B. All of them come from this plain Python 3 script of the cipher's steps, not from this code:
//
//   def encrypt(line, key):
//       state, out = key, []
//       for p in line:
//           c = p ^ (state >> 8)
//           out.append(c)
//           state = ((state + c) * 25506 + 35581) % 65536
//       return bytes(out).hex(" ")
//   for key, line in [(0x1234, b"AB"), (0, bytes(3)), (0xFFFF, b"Hi!"), (0x8AFD, b"\r\n\0\xff"), (200, b"Tovrin")]:
//       print(hex(key), line, encrypt(line, key))
struct KnownAnswer
{
    const char *name;
    std::uint16_t key;
    std::string plain;
    std::string enciphered;
};

// A row shows as its name, not as the bytes of its fields.
void PrintTo(const KnownAnswer &row, std::ostream *out)
{
    *out << row.name;
}

class KnownAnswerTest : public testing::TestWithParam<KnownAnswer>
{
};

TEST_P(KnownAnswerTest, EnciphersAndDeciphersToTheWorkedOutBytes)
{
    const KnownAnswer &row = GetParam();
    EXPECT_EQ(tovrin::EncryptLine(row.plain, row.key), row.enciphered);
    EXPECT_EQ(tovrin::DecryptLine(row.enciphered, row.key), row.plain);
}

INSTANTIATE_TEST_SUITE_P(LineCipher, KnownAnswerTest,
                         testing::Values(KnownAnswer{"TwoLettersKey1234", 0x1234, "AB", bytes({0x53, 0x3B})},
                                         KnownAnswer{"ZeroBytesKey0", 0, bytes({0, 0, 0}), bytes({0x00, 0x8A, 0x0B})},
                                         KnownAnswer{"KeyFFFF", 0xFFFF, "Hi!", bytes({0xB7, 0x09, 0xE1})},
                                         KnownAnswer{"LineBreakAndZeroBytes", 0x8AFD, bytes({'\r', '\n', 0, 0xFF}),
                                                     bytes({0x87, 0xEA, 0x20, 0xCA})},
                                         KnownAnswer{"KeyBelow256KeepsFirstByte", 200, "Tovrin",
                                                     bytes({0x54, 0x7D, 0x70, 0xE4, 0xE0, 0x67})},
                                         KnownAnswer{"Empty", 0x4321, "", ""}),
                         [](const testing::TestParamInfo<KnownAnswer> &row) { return std::string(row.param.name); });

// Lengths around the block sizes of the fast forms (16 bytes) and the ones the cipher must keep exactly.
class LengthTest : public testing::TestWithParam<std::size_t>
{
protected:
    std::mt19937 random{static_cast<std::mt19937::result_type>(GetParam() + 1)};
};

TEST_P(LengthTest, MatchesTheReferenceAndKeepsTheLength)
{
    for (const std::uint16_t key : kKeys) {
        const std::string line = everyByteValue(GetParam(), random);
        const std::string enciphered = tovrin::EncryptLine(line, key);
        ASSERT_EQ(enciphered.size(), line.size());
        EXPECT_EQ(enciphered, tovrin::plain::encryptLine(line, key)) << "key " << key;
        EXPECT_EQ(tovrin::DecryptLine(line, key), tovrin::plain::decryptLine(line, key)) << "key " << key;
    }
}

TEST_P(LengthTest, EachDirectionUndoesTheOther)
{
    for (const std::uint16_t key : kKeys) {
        const std::string line = everyByteValue(GetParam(), random);
        EXPECT_EQ(tovrin::DecryptLine(tovrin::EncryptLine(line, key), key), line) << "key " << key;
        EXPECT_EQ(tovrin::EncryptLine(tovrin::DecryptLine(line, key), key), line) << "key " << key;
    }
}

TEST_P(LengthTest, InPlaceGivesTheSameBytes)
{
    const std::string line = everyByteValue(GetParam(), random);
    std::string buffer = line;
    tovrin::decryptLineInto(buffer, buffer.data(), 0x5A5A);
    EXPECT_EQ(buffer, tovrin::DecryptLine(line, 0x5A5A));
    buffer = line;
    tovrin::encryptLineInto(buffer, buffer.data(), 0x5A5A);
    EXPECT_EQ(buffer, tovrin::EncryptLine(line, 0x5A5A));
}

INSTANTIATE_TEST_SUITE_P(LineCipher, LengthTest,
                         testing::Values(0, 1, 2, 15, 16, 17, 31, 32, 33, 47, 48, 49, 80, 255, 256, 257, 4096, 4101,
                                         70'001),
                         [](const testing::TestParamInfo<std::size_t> &row) {
                             return "Length" + std::to_string(row.param);
                         });

TEST(LineCipher, FirstByteIsTheFirstInputByteXorTheKeysHighByte)
{
    for (const std::uint16_t key : kKeys) {
        for (int first = 0; first < 256; ++first) {
            const std::string line = {static_cast<char>(first), 'x', 'y'};
            const auto expected = static_cast<char>(first ^ (key >> 8));
            EXPECT_EQ(tovrin::EncryptLine(line, key).front(), expected) << "key " << key << " byte " << first;
            EXPECT_EQ(tovrin::DecryptLine(line, key).front(), expected) << "key " << key << " byte " << first;
        }
    }
}

TEST(LineCipher, KeyBelow256LeavesTheFirstByteUnchanged)
{
    const std::string line = "Plain line";
    for (const std::uint16_t key : {0, 1, 128, 255}) {
        EXPECT_EQ(tovrin::EncryptLine(line, key).front(), 'P') << "key " << key;
        EXPECT_EQ(tovrin::DecryptLine(line, key).front(), 'P') << "key " << key;
    }
}

// A change at one position reaches that position and possibly later ones, never an earlier one.
TEST(LineCipher, ChangeAtOnePositionNeverChangesEarlierBytes)
{
    std::mt19937 random(7);
    const std::string line = everyByteValue(300, random);
    for (const bool encrypt : {true, false}) {
        auto cipher = [encrypt](const std::string &s) {
            return encrypt ? tovrin::EncryptLine(s, 0x2B7E) : tovrin::DecryptLine(s, 0x2B7E);
        };
        const std::string original = cipher(line);
        for (const std::size_t position : {0, 1, 15, 16, 17, 100, 299}) {
            std::string changed = line;
            changed[position] = static_cast<char>(changed[position] ^ 0x01);
            const std::string result = cipher(changed);
            EXPECT_EQ(result.substr(0, position), original.substr(0, position))
                << (encrypt ? "encrypt" : "decrypt") << " position " << position;
            EXPECT_NE(result[position], original[position])
                << (encrypt ? "encrypt" : "decrypt") << " position " << position;
        }
    }
}

// The cipher's weakness, kept for compatibility: M is even, so from byte 16 on the state depends only on the
// 15 enciphered bytes before it. A wrong key garbles only the first 16 bytes; every wrong key garbles some of them.
TEST(LineCipher, WrongKeyGarblesOnlyTheFirstSixteenBytes)
{
    std::mt19937 random(11);
    const std::string line = everyByteValue(40, random);
    constexpr std::uint16_t kRightKey = 0x3C5A;
    const std::string enciphered = tovrin::EncryptLine(line, kRightKey);
    for (std::uint32_t wrongKey = 0; wrongKey <= 0xFFFF; ++wrongKey) {
        if (wrongKey == kRightKey) {
            continue;
        }
        const std::string deciphered = tovrin::DecryptLine(enciphered, static_cast<std::uint16_t>(wrongKey));
        ASSERT_NE(deciphered.substr(0, 16), line.substr(0, 16)) << "key " << wrongKey;
        ASSERT_EQ(deciphered.substr(16), line.substr(16)) << "key " << wrongKey;
    }
}

// Lines as an area holds them: mostly short and of mixed lengths, some empty, a few long ones.
std::vector<std::string> mixedLines(std::size_t count, std::mt19937 &random)
{
    std::uniform_int_distribution<std::size_t> shortLength(0, 300);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t length = shortLength(random);
        if (i % 97 == 5) {
            length = 5'000 + i;
        } else if (i == 300) {
            length = 70'000;
        } else if (i % 13 == 0) {
            length = 0;
        }
        lines.push_back(everyByteValue(length, random));
    }
    return lines;
}

struct BatchCase
{
    const char *name;
    std::vector<std::string> lines;
};

// A row shows as its name, not as the bytes of its fields.
void PrintTo(const BatchCase &row, std::ostream *out)
{
    *out << row.name;
}

class BatchTest : public testing::TestWithParam<BatchCase>
{
};

TEST_P(BatchTest, GivesTheSameBytesAsOneLineAtATime)
{
    for (const std::uint16_t key : kKeys) {
        std::vector<std::string> encrypted = GetParam().lines;
        tovrin::EncryptLines(encrypted, key);
        std::vector<std::string> decrypted = GetParam().lines;
        tovrin::DecryptLines(decrypted, key);
        ASSERT_EQ(encrypted.size(), GetParam().lines.size());
        for (std::size_t i = 0; i < encrypted.size(); ++i) {
            const std::string &line = GetParam().lines[i];
            ASSERT_EQ(encrypted[i], tovrin::EncryptLine(line, key)) << "line " << i << " key " << key;
            ASSERT_EQ(decrypted[i], tovrin::DecryptLine(line, key)) << "line " << i << " key " << key;
        }
    }
}

std::vector<BatchCase> batchCases()
{
    std::mt19937 random(13);
    std::vector<BatchCase> cases;
    cases.push_back({"NoLines", {}});
    cases.push_back({"MixedLengthsOverSeveralWindows", mixedLines(2'500, random)});
    std::vector<std::string> equal;
    for (int i = 0; i < 43; ++i) {
        equal.push_back(everyByteValue(80, random));
    }
    cases.push_back({"EqualLengthsNotAMultipleOfEight", equal});
    cases.push_back({"OneLongAmongShort",
                     {everyByteValue(3, random), everyByteValue(20'000, random), everyByteValue(17, random), "",
                      everyByteValue(100, random)}});
    std::vector<std::string> ragged;
    for (std::size_t length = 0; length < 70; ++length) {
        ragged.push_back(everyByteValue(length, random));
    }
    cases.push_back({"EveryLengthBelow70InOrder", ragged});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(LineCipher, BatchTest, testing::ValuesIn(batchCases()),
                         [](const testing::TestParamInfo<BatchCase> &row) { return std::string(row.param.name); });

} // namespace
