// The cipher and the reading rules for texts that arrive in pieces: whatever the pieces, the same bytes as the
// whole-line and whole-file forms give.

#include "tovrin/core/line_cipher.h"
#include "tovrin/core/line_cipher_batch.h"
#include "tovrin/core/line_cipher_stream.h"
#include "tovrin/core/stored_text/file_line_splitter.h"
#include "tovrin/core/stored_text/reading_rules.h"

#include <gtest/gtest.h>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using tovrin::LineCipherStream;
using Direction = LineCipherStream::Direction;

std::string randomBytes(std::mt19937 &random, std::size_t size)
{
    std::string bytes(size, '\0');
    for (char &c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Cuts `size` bytes into pieces of random lengths, from empty to a few times the cipher's 16-byte memory.
std::vector<std::size_t> randomCuts(std::mt19937 &random, std::size_t size)
{
    std::vector<std::size_t> lengths;
    for (std::size_t left = size; left > 0;) {
        const std::size_t length = std::min<std::size_t>(left, random() % 3 == 0 ? random() % 4 : random() % 70);
        lengths.push_back(length);
        left -= length;
    }
    lengths.push_back(0);
    return lengths;
}

struct StreamCase
{
    const char *name;
    Direction direction;
    bool inPlace;
};

class CipherStream : public testing::TestWithParam<StreamCase>
{
};

TEST_P(CipherStream, PiecesTogetherGiveTheWholeLine)
{
    std::mt19937 random(static_cast<unsigned>(GetParam().direction == Direction::Encrypt) + 10);
    for (int round = 0; round < 300; ++round) {
        const auto key = static_cast<std::uint16_t>(random());
        const std::string line = randomBytes(random, random() % 400);
        const std::string whole = GetParam().direction == Direction::Encrypt ? tovrin::EncryptLine(line, key)
                                                                             : tovrin::DecryptLine(line, key);
        LineCipherStream stream(GetParam().direction, key);
        // A line before, so that the stream must start again from the key.
        std::string before = randomBytes(random, 20);
        stream.process(before, before.data());
        stream.restart();

        std::string result;
        std::size_t at = 0;
        for (const std::size_t length : randomCuts(random, line.size())) {
            std::string piece = line.substr(at, length);
            if (GetParam().inPlace) {
                stream.process(piece, piece.data());
                result += piece;
            } else {
                std::string out(length, '\0');
                stream.process(piece, out.data());
                result += out;
            }
            at += length;
        }
        ASSERT_EQ(result, whole) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(LineCipher, CipherStream,
                         testing::Values(StreamCase{"Encrypt", Direction::Encrypt, false},
                                         StreamCase{"EncryptInPlace", Direction::Encrypt, true},
                                         StreamCase{"Decrypt", Direction::Decrypt, false},
                                         StreamCase{"DecryptInPlace", Direction::Decrypt, true}),
                         [](const testing::TestParamInfo<StreamCase> &row) { return std::string(row.param.name); });

// The state after a text, against the cipher's own step applied byte by byte.
TEST(CipherStreamState, FollowsEveryByteOfTheText)
{
    std::mt19937 random(5);
    for (int round = 0; round < 500; ++round) {
        const auto state = static_cast<std::uint16_t>(random());
        const std::string enciphered = randomBytes(random, random() % 40);
        std::uint16_t expected = state;
        for (const char c : enciphered)
            expected = static_cast<std::uint16_t>((expected + static_cast<unsigned char>(c)) * 25506u + 35581u);
        ASSERT_EQ(LineCipherStream::stateAfter(state, enciphered), expected) << "round " << round;
    }
}

// A piece of a long line enciphered from a guessed state and set right from the true one: exactly the bytes the
// true state gives, whether the two ways meet early (most texts), late or never (one byte over and over).
struct ReencipherCase
{
    const char *name;
    std::string characters;
};

class Reencipher : public testing::TestWithParam<ReencipherCase>
{
};

TEST_P(Reencipher, GivesWhatTheTrueStateGives)
{
    std::mt19937 random(7);
    const std::string &characters = GetParam().characters;
    for (int round = 0; round < 40; ++round) {
        std::string line(random() % 200000, '\0');
        for (char &c : line)
            c = characters.empty() ? static_cast<char>(random()) : characters[random() % characters.size()];
        const auto assumed = static_cast<std::uint16_t>(random());
        const auto actual = static_cast<std::uint16_t>(round % 8 == 0 ? assumed : random());
        std::string bytes = tovrin::EncryptLine(line, assumed);
        LineCipherStream::reencipher(bytes.data(), bytes.size(), assumed, actual);
        ASSERT_TRUE(bytes == tovrin::EncryptLine(line, actual)) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(LineCipher, Reencipher,
                         testing::Values(ReencipherCase{"AnyBytes", ""},
                                         ReencipherCase{"Prose", "etaoinshrdlu     ,.ETAOIN"},
                                         ReencipherCase{"OneByte", "a"}),
                         [](const testing::TestParamInfo<ReencipherCase> &row) { return std::string(row.param.name); });

// The batch cipher on lines that lie in one buffer of the caller's.
TEST(BatchOnSpans, GivesEachLineAsTheSingleLineCipherDoes)
{
    std::mt19937 random(6);
    for (const bool encrypt : {true, false}) {
        std::string buffer;
        std::vector<std::pair<std::size_t, std::size_t>> places;
        for (int i = 0; i < 500; ++i) {
            const std::size_t length = random() % 5 == 0 ? random() % 2000 : random() % 100;
            places.emplace_back(buffer.size(), length);
            buffer += randomBytes(random, length) + "|";
        }
        const std::string original = buffer;
        std::vector<std::span<char>> lines;
        for (const auto &[at, length] : places)
            lines.emplace_back(buffer.data() + at, length);
        const auto key = static_cast<std::uint16_t>(random());
        if (encrypt)
            tovrin::EncryptLines(std::span<const std::span<char>>(lines), key);
        else
            tovrin::DecryptLines(std::span<const std::span<char>>(lines), key);
        for (const auto &[at, length] : places) {
            const std::string line = original.substr(at, length);
            ASSERT_EQ(buffer.substr(at, length),
                      encrypt ? tovrin::EncryptLine(line, key) : tovrin::DecryptLine(line, key));
            ASSERT_EQ(buffer[at + length], '|'); // nothing beyond a line is touched
        }
    }
}

// --- The reading and writing rules, in pieces.

// The lines a file reads as, by the whole-file form: its area text split at CR LF, a final one adding no line.
std::vector<std::string> linesOf(const std::string &file)
{
    const std::string text = tovrin::textFromFileBytes(file);
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find("\r\n", from);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    return lines;
}

// Files made of the bytes that matter to the rules: CR, LF, zero, and a few others.
std::string trickyFile(std::mt19937 &random)
{
    const std::string common = "\r\nab";
    std::string file;
    const std::size_t size = random() % 60;
    for (std::size_t i = 0; i < size; ++i)
        file += random() % 16 == 0 ? '\0' : common[random() % common.size()];
    return file;
}

TEST(FileLineSplitter, GivesTheLinesOfTheReadingRulesWhateverThePieces)
{
    std::mt19937 random(8);
    for (int round = 0; round < 5000; ++round) {
        const std::string file = trickyFile(random);
        tovrin::FileLineSplitter splitter;
        std::vector<tovrin::FileLineSplitter::Segment> segments;
        std::vector<std::string> lines;
        bool open = false;
        std::size_t at = 0;
        for (const std::size_t length : randomCuts(random, file.size())) {
            segments.clear();
            splitter.split(std::string_view(file).substr(at, length), segments);
            for (const auto &segment : segments) {
                ASSERT_EQ(segment.startsLine, !open) << "round " << round;
                if (segment.startsLine)
                    lines.emplace_back();
                lines.back() += segment.bytes;
                open = !segment.endsLine;
            }
            at += length;
        }
        ASSERT_EQ(splitter.finish(), open);
        ASSERT_EQ(lines, linesOf(file)) << "round " << round;
    }
}

// Files of runs of empty lines, long enough for the runs taken sixteen bytes at a time, among other lines.
std::string fileOfEmptyLines(std::mt19937 &random)
{
    using namespace std::string_literals;
    const std::vector<std::string> runs = {"\n", "\r\n", "\r", "\n\r", "a", "\r\na", "\0"s};
    std::string file;
    const std::size_t count = random() % 12;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string &run = runs[random() % (random() % 8 == 0 ? runs.size() : runs.size() - 1)];
        for (std::size_t times = random() % 40; times > 0; --times)
            file += run;
    }
    return file;
}

// Runs of empty lines taken whole, between the segments of the lines around them, give the same lines as
// split().
TEST(FileLineSplitter, TakesRunsOfEmptyLinesAsSplitGivesThem)
{
    std::mt19937 random(9);
    for (int round = 0; round < 5000; ++round) {
        const std::string file = round % 2 == 0 ? fileOfEmptyLines(random) : trickyFile(random);
        tovrin::FileLineSplitter splitter;
        std::vector<tovrin::FileLineSplitter::Segment> segments;
        std::vector<std::string> lines;
        bool open = false;
        std::size_t at = 0;
        for (const std::size_t length : randomCuts(random, file.size())) {
            std::string_view piece = std::string_view(file).substr(at, length);
            while (!piece.empty() && !splitter.textEnded()) {
                segments.clear();
                piece.remove_prefix(splitter.splitToEmptyLine(piece, segments));
                for (const auto &segment : segments) {
                    ASSERT_EQ(segment.startsLine, !open) << "round " << round;
                    if (segment.startsLine)
                        lines.emplace_back();
                    lines.back() += segment.bytes;
                    open = !segment.endsLine;
                }
                std::size_t empty = 0;
                const std::size_t taken = splitter.takeEmptyLines(piece, empty);
                ASSERT_TRUE(taken > 0 || piece.empty() || splitter.textEnded()) << "round " << round;
                ASSERT_TRUE(empty == 0 || !open) << "round " << round;
                lines.insert(lines.end(), empty, std::string());
                piece.remove_prefix(taken);
            }
            at += length;
        }
        ASSERT_EQ(splitter.finish(), open);
        ASSERT_EQ(lines, linesOf(file)) << "round " << round;
    }
}

TEST(FileLineSplitter, StopsAtTheTextsEnd)
{
    tovrin::FileLineSplitter splitter;
    std::vector<tovrin::FileLineSplitter::Segment> segments;
    splitter.split(std::string_view("one\r\ntw\0o\r\nthree", 16), segments);
    EXPECT_TRUE(splitter.textEnded());
    splitter.split("more\r\n", segments);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[1].bytes, "tw");
    EXPECT_TRUE(splitter.finish());
}

// The measure of a file's text, taken sixteen bytes at a time, against the text the reading rules make of the
// whole file: files long enough for several blocks, cut anywhere, a zero byte now and then.
TEST(FileTextMeasure, GivesTheTextOfTheReadingRulesWhateverThePieces)
{
    std::mt19937 random(9);
    const std::string common = "\r\nab";
    for (int round = 0; round < 5000; ++round) {
        std::string file;
        const std::size_t size = random() % 100;
        for (std::size_t i = 0; i < size; ++i)
            file += random() % 128 == 0 ? '\0' : common[random() % (round % 3 == 0 ? 2 : common.size())];
        tovrin::FileTextMeasure measure;
        std::size_t at = 0;
        for (const std::size_t length : randomCuts(random, file.size())) {
            if (!measure.add(std::string_view(file).substr(at, length)))
                break;
            at += length;
        }
        measure.finish();
        const std::string text = tovrin::textFromFileBytes(file);
        const std::size_t textEnd = std::min(file.find('\0'), file.size());
        std::size_t breaks = 0;
        for (std::size_t i = text.find("\r\n"); i != std::string::npos; i = text.find("\r\n", i + 2))
            ++breaks;
        ASSERT_EQ(measure.textSize(), text.size()) << "round " << round;
        ASSERT_EQ(measure.fileBytes(), textEnd) << "round " << round;
        ASSERT_EQ(measure.lineBreaks(), breaks) << "round " << round;
        ASSERT_EQ(measure.lineCount(), linesOf(file).size()) << "round " << round;
        ASSERT_EQ(measure.crLfOnly(), text == file.substr(0, textEnd)) << "round " << round;
        ASSERT_EQ(measure.endedAtZero(), textEnd < file.size()) << "round " << round;
    }
}

TEST(FindZeroOrLineBreak, FindsTheFirstOfThemAnywhere)
{
    for (std::size_t size = 0; size < 70; ++size) {
        for (std::size_t at = 0; at <= size; ++at) {
            for (const char c : {'\0', '\r', '\n'}) {
                std::string bytes(size, 'x');
                if (at < size)
                    bytes[at] = c;
                ASSERT_EQ(tovrin::findZeroOrLineBreak(bytes), at < size ? at : std::string_view::npos);
            }
        }
    }
}

} // namespace
