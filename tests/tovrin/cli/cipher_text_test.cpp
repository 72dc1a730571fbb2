// The text cipher of tovrin-cli on texts handed over in reads of chosen sizes: line breaks that fall between two
// reads, or two blocks of the pipeline, are still the line breaks of the whole text, and a stored text's lines of
// any bytes, read through its trailer, go through whole.

#include "platform/command/text_recoding.h"
#include "platform/core/code_page.h"
#include "tests/support/byte_stream_doubles.h"
#include "tests/support/stored_pieces.h"
#include "tovrin/cli/cipher_text.h"
#include "tovrin/cli/framed_lines.h"
#include "tovrin/core/line_cipher.h"
#include "tovrin/core/stored_text/reading_rules.h"
#include "tovrin/core/stored_text/stored_text_reader.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using Direction = tovrin::LineCipherStream::Direction;
using namespace std::string_literals;

using testing_support::MemorySink;
using testing_support::MemorySource;

using Pieces = std::vector<std::string>;

// The pieces between the line breaks of a file as the window opens it.
Pieces opened(const std::string &file)
{
    return tovrin::readStoredText(file).pieces;
}

std::string storedFile(const Pieces &pieces)
{
    return tovrin::storeText(pieces);
}

// Every line of the file's area text through the cipher, and the other area saved: each line with CR LF after it,
// in the stored form.
std::string asTheWindowSaves(const std::string &file, std::uint16_t key, Direction direction)
{
    Pieces lines = opened(file);
    // A text that ends with a line break has no line after it.
    if (lines.back().empty())
        lines.pop_back();
    Pieces result;
    for (const std::string &line : lines)
        result.push_back(direction == Direction::Encrypt ? tovrin::EncryptLine(line, key)
                                                         : tovrin::DecryptLine(line, key));
    result.emplace_back();
    return storedFile(result);
}

std::string ciphered(const std::string &file, std::size_t chunk, Direction direction, unsigned workers,
                     tovrin::CipherReport *report = nullptr)
{
    MemorySource source(file, chunk);
    tovrin::MemoryBytes stored(file);
    MemorySink sink;
    tovrin::CipherSettings settings;
    settings.direction = direction;
    settings.key = 4321;
    settings.workers = workers;
    const tovrin::CipherReport done = tovrin::cipherText({source, &stored}, sink, settings);
    if (report)
        *report = done;
    return sink.bytes();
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

TEST(CipherText, ReportsTheLinesAndTheLinesThatNeedTheTrailer)
{
    const std::string zeroLine = tovrin::DecryptLine(std::string("a\0b", 3), 4321);
    tovrin::CipherReport report;
    const std::string result = ciphered(zeroLine + "\nclean\n\n", 100, Direction::Encrypt, 2, &report);
    EXPECT_EQ(report.lines, 3u);
    EXPECT_EQ(report.linesNeedingTrailer, tovrin::needsTrailer(tovrin::EncryptLine("clean", 4321)) ? 2u : 1u);
    EXPECT_TRUE(report.trailerWritten);
    EXPECT_EQ(report.inputTrailer, tovrin::TrailerState::None);
    EXPECT_EQ(opened(result).front(), "a\0b"s);
}

// Lines of any bytes, short and long, some longer than a block and read a piece at a time, and a zero, CR or LF
// byte at every place: a stored text deciphers to the lines the window would give, and enciphering gives back the
// stored text it came from.
TEST(CipherText, StoredTextsGoThroughLineByLineExactly)
{
    std::mt19937 random(62);
    const std::string often("\0\r\n\r\nab", 7);
    for (int round = 0; round < 24; ++round) {
        Pieces pieces(1 + random() % 400);
        for (std::string &piece : pieces) {
            const std::size_t length = random() % 50 == 0 ? (std::size_t(1) << 20) + random() % 300000 : random() % 200;
            piece.resize(length);
            for (char &c : piece)
                c = random() % 40 == 0 ? often[random() % often.size()] : static_cast<char>(random());
        }
        if (round % 2)
            pieces.emplace_back();
        const std::string file = storedFile(pieces);
        const std::size_t chunk = 1 + random() % 300000;
        for (const Direction direction : {Direction::Encrypt, Direction::Decrypt}) {
            tovrin::CipherReport report;
            const std::string result = ciphered(file, chunk, direction, 1 + round % 4, &report);
            ASSERT_TRUE(result == asTheWindowSaves(file, 4321, direction)) << "round " << round;
            ASSERT_EQ(report.inputTrailer, tovrin::TrailerState::Used);
            // And back again, to the lines it started from.
            const Direction back = direction == Direction::Encrypt ? Direction::Decrypt : Direction::Encrypt;
            Pieces lines = pieces;
            if (lines.back().empty())
                lines.pop_back();
            lines.emplace_back();
            ASSERT_TRUE(ciphered(result, chunk, back, 2) == storedFile(lines)) << "round " << round;
        }
    }
}

// A stored text's framed stream is the same whatever the reads ask for, a single byte included, though each escape
// is framed whole.
TEST(CipherText, FramedStoredTextComesTheSameInReadsOfAnySize)
{
    std::mt19937 random(64);
    const std::string often("\0\r\n\r\nab", 7);
    Pieces pieces(300);
    for (std::string &piece : pieces) {
        piece.resize(random() % 60);
        for (char &c : piece)
            c = random() % 4 == 0 ? often[random() % often.size()] : static_cast<char>(random());
    }
    const std::string file = storedFile(pieces);
    const auto framed = [&](const auto &readSize) {
        tovrin::MemoryBytes bytes(file);
        const tovrin::StoredLayout layout = tovrin::examineStoredFile(bytes);
        EXPECT_EQ(layout.trailer, tovrin::TrailerState::Used);
        tovrin::FramedTextSource source(bytes, layout);
        std::string stream;
        std::string buffer(std::size_t(1) << 16, '\0');
        while (const std::size_t got = source.read(buffer.data(), readSize()))
            stream.append(buffer.data(), got);
        return stream;
    };
    const std::string whole = framed([] { return std::size_t(1) << 16; });
    EXPECT_EQ(framed([] { return std::size_t(1); }), whole);
    EXPECT_EQ(framed([&] { return std::size_t(1 + random() % 5); }), whole);
}

// A line longer than a block goes on in pieces of a mebibyte, each ciphered ahead on any thread (enciphering
// from a guess of its state) and set right in order: long lines of any bytes, of prose, and of one byte over and
// over (where a guess and the true state may never meet), with line breaks of every kind anywhere around the
// pieces' edges, short lines between them, and texts that end at a zero byte inside a long line.
TEST(CipherText, LongLinesGoThroughPieceByPieceExactly)
{
    std::mt19937 random(63);
    const std::vector<std::string> kinds = {"etaoinshrdlu     ,.ETAOIN", "a", ""};
    const std::vector<std::string> breaks = {"\r\n", "\n", "\r"};
    for (int round = 0; round < 9; ++round) {
        const std::string &characters = kinds[round % kinds.size()];
        std::string file;
        for (int line = 0; line < 4; ++line) {
            const std::size_t length =
                random() % 3 == 0 ? random() % 100 : (std::size_t(1) << 20) * (1 + random() % 4) + random() % 5 - 2;
            for (std::size_t i = 0; i < length; ++i) {
                // Any byte but those that end a line or the text.
                char c = characters.empty() ? static_cast<char>(random()) : characters[random() % characters.size()];
                if (c == '\0' || c == '\r' || c == '\n')
                    c = 'x';
                file += c;
            }
            if (line < 3 || random() % 2)
                file += breaks[random() % breaks.size()];
        }
        if (round % 4 == 3)
            file[file.size() / 2 + random() % 1000] = '\0';
        const std::size_t chunk = random() % 2 ? 1 + random() % 300000 : std::size_t(1) << 20;
        for (const Direction direction : {Direction::Encrypt, Direction::Decrypt})
            ASSERT_TRUE(ciphered(file, chunk, direction, 1 + round % 4) == asTheWindowSaves(file, 4321, direction))
                << "round " << round << (direction == Direction::Encrypt ? ", encrypt" : ", decrypt");
    }
}

// The same for stored texts read through their trailers, whose long lines hold zero bytes and CR LF pairs (each
// two bytes in the stream the pipeline reads, which a read must not cut).
TEST(CipherText, LongStoredLinesGoThroughPieceByPieceExactly)
{
    std::mt19937 random(64);
    for (int round = 0; round < 6; ++round) {
        Pieces pieces(1 + random() % 3);
        for (std::string &piece : pieces) {
            piece.resize((std::size_t(1) << 20) * (2 + random() % 3) + random() % 1000);
            // Many zero bytes: escapes everywhere, also where a piece ends.
            for (char &c : piece)
                c = random() % 10 < 3 ? '\0' : random() % 30 == 0 ? "\r\n"[random() % 2] : static_cast<char>(random());
        }
        pieces.emplace_back();
        const std::string file = storedFile(pieces);
        for (const Direction direction : {Direction::Encrypt, Direction::Decrypt})
            ASSERT_TRUE(ciphered(file, 1 << 16, direction, 1 + round % 4) == asTheWindowSaves(file, 4321, direction))
                << "round " << round << (direction == Direction::Encrypt ? ", encrypt" : ", decrypt");
    }
}

// A trailer beyond the megabytes kept in memory goes on in a temporary file: a line whose first byte enciphers to
// zero puts all its other bytes in the trailer.
TEST(CipherText, TrailerBeyondMemoryGoesOnInATemporaryFile)
{
    // The key 4321 enciphers a first byte 0x10 to 0.
    const std::string line = "\x10" + std::string((std::size_t(70) << 20), 'a');
    const std::string file = line + "\r\n" + line.substr(0, 1000) + "\r\n";
    tovrin::CipherReport report;
    const std::string result = ciphered(file, 1 << 20, Direction::Encrypt, 2, &report);
    ASSERT_TRUE(report.trailerWritten);
    ASSERT_EQ(result.find('\0'), 4u); // both lines cut at their first byte: two line breaks before the trailer
    ASSERT_TRUE(result == asTheWindowSaves(file, 4321, Direction::Encrypt));
    ASSERT_TRUE(ciphered(result, 1 << 20, Direction::Decrypt, 2) == file);
}

// Deciphered into another encoding, a text is no stored text and takes no trailer: its lines that would need one
// are counted.
TEST(CipherText, ConvertedOutputTakesNoTrailer)
{
    const std::string enciphered = tovrin::EncryptLine("plain", 5) + "\r\n" + tovrin::EncryptLine("x\ry", 5) + "\r\n";
    MemorySource source(enciphered, 1000);
    tovrin::MemoryBytes stored(enciphered);
    MemorySink sink;
    const auto recoder = platform::recoderFromCodePage(platform::CodePage::windows(1252), "UTF-8");
    tovrin::CipherSettings settings;
    settings.direction = Direction::Decrypt;
    settings.key = 5;
    settings.recoder = recoder.get();
    const tovrin::CipherReport report = tovrin::cipherText({source, &stored}, sink, settings);
    EXPECT_EQ(sink.bytes(), "plain\r\nx\ry\r\n");
    EXPECT_EQ(report.linesNeedingTrailer, 1u);
    EXPECT_FALSE(report.trailerWritten);
}

} // namespace
