// The text cipher of tovrin-cli on texts handed over in reads of chosen sizes: line breaks that fall between two
// reads, or two blocks of the pipeline, are still the line breaks of the whole text.

#include "cipher_text.h"
#include "line_cipher.h"
#include "text_file.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using Direction = tovrin::LineCipherStream::Direction;

class ChunkedSource final : public platform::ByteSource
{
public:
    ChunkedSource(std::string bytes, std::size_t chunk) : m_bytes(std::move(bytes)), m_chunk(chunk) {}
    std::size_t read(char *buffer, std::size_t size) override
    {
        const std::size_t count = std::min({size, m_chunk, m_bytes.size() - m_at});
        std::copy_n(m_bytes.data() + m_at, count, buffer);
        m_at += count;
        return count;
    }

private:
    std::string m_bytes;
    std::size_t m_chunk;
    std::size_t m_at = 0;
};

class Collected final : public platform::ByteSink
{
public:
    void write(std::string_view bytes) override { text += bytes; }
    std::string text;
};

// Every line of the file's area text through the cipher, each followed by CR LF and cut at its first zero.
std::string asTheWindowSaves(const std::string &file, std::uint16_t key, Direction direction)
{
    const std::string text = tovrin::textFromFileBytes(file);
    tovrin::FileTextBuilder builder;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find("\r\n", from);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(from, end - from);
        builder.addLine(direction == Direction::Encrypt ? tovrin::EncryptLine(line, key)
                                                        : tovrin::DecryptLine(line, key));
        from = end + 2;
    }
    if (!text.empty())
        builder.addLine("");
    return builder.bytes();
}

std::string ciphered(const std::string &file, std::size_t chunk, Direction direction, unsigned workers)
{
    ChunkedSource source(file, chunk);
    Collected sink;
    tovrin::CipherSettings settings;
    settings.direction = direction;
    settings.key = 4321;
    settings.workers = workers;
    tovrin::cipherText(source, sink, settings);
    return sink.text;
}

// A CR LF whose CR ends a read: the pipeline reads a quarter mebibyte at a time and cuts its blocks there, its
// workers take 64 KiB at a time, and a line of a mebibyte or more goes piece by piece.
struct BoundaryCase
{
    const char *name;
    std::size_t crAt;
    std::size_t chunk;
};

class LineBreakAcrossReads : public testing::TestWithParam<BoundaryCase>
{
};

TEST_P(LineBreakAcrossReads, IsOneLineBreak)
{
    for (const Direction direction : {Direction::Encrypt, Direction::Decrypt}) {
        for (const char *second : {"\r\n", "\n", "\r"}) {
            const std::string file = std::string(GetParam().crAt, 'a') + "\r" + second + "b\r\nc";
            ASSERT_EQ(ciphered(file, GetParam().chunk, direction, 2), asTheWindowSaves(file, 4321, direction))
                << (direction == Direction::Encrypt ? "encrypt" : "decrypt") << ", then " << second;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LineBreakAcrossReads,
                         testing::Values(BoundaryCase{"AtTheEndOfABlock", (256 << 10) - 1, 256 << 10},
                                         BoundaryCase{"AtTheEndOfAWorkersPiece", (64 << 10) - 1, 1 << 20},
                                         BoundaryCase{"InALongLine", (1 << 20) + (256 << 10) - 1, 256 << 10},
                                         BoundaryCase{"AtEveryByte", 5, 1}),
                         [](const testing::TestParamInfo<BoundaryCase> &row) { return std::string(row.param.name); });

TEST(CipherText, RandomTextsInRandomReadsGiveWhatTheWindowSaves)
{
    std::mt19937 random(61);
    const std::string bytes("\r\n\0abcdefgh", 11);
    for (int round = 0; round < 40; ++round) {
        std::string file(random() % 700000, 'x');
        for (char &c : file)
            c = random() % 50 == 0 ? bytes[random() % 3] : bytes[3 + random() % 8];
        if (round % 2)
            file.erase(std::remove(file.begin(), file.end(), '\0'), file.end());
        const std::size_t chunk = 1 + random() % 300000;
        for (const Direction direction : {Direction::Encrypt, Direction::Decrypt})
            ASSERT_TRUE(ciphered(file, chunk, direction, 1 + round % 4) == asTheWindowSaves(file, 4321, direction))
                << "round " << round;
    }
}

TEST(CipherText, ReportsTheLinesAndTheLinesThatWillNotReadBack)
{
    const std::string zeroLine = tovrin::DecryptLine(std::string("a\0b", 3), 4321);
    ChunkedSource source(zeroLine + "\nclean\n\n", 100);
    Collected sink;
    tovrin::CipherSettings settings;
    settings.key = 4321;
    const tovrin::CipherReport report = tovrin::cipherText(source, sink, settings);
    EXPECT_EQ(report.lines, 3u);
    EXPECT_EQ(report.linesNotReadBack, tovrin::readsBackUnchanged(tovrin::EncryptLine("clean", 4321)) ? 1u : 2u);
}

} // namespace
