// Old files read for --repair: files written before texts had their trailer, each enciphered line cut at its first
// zero byte with CR LF after it. Lines end only at CR LF, lone CR and LF bytes stay in their line, and a CR LF
// inside a line is told from a line break by the prose it deciphers to. How many lines come back is measured on
// prose written for these tests, enciphered under many keys.

#include "platform/command/text_recoding.h"
#include "platform/core/code_page.h"
#include "tovrin/cli/find_key/prose_models.h"
#include "tovrin/cli/repaired_lines.h"
#include "tovrin/core/line_cipher.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

class BytesSource final : public platform::ByteSource
{
public:
    explicit BytesSource(std::string bytes, std::size_t chunk = SIZE_MAX) : m_bytes(std::move(bytes)), m_chunk(chunk) {}
    std::size_t read(char *buffer, std::size_t size) override
    {
        const std::size_t count = std::min({size, m_chunk, m_bytes.size() - m_at});
        std::memcpy(buffer, m_bytes.data() + m_at, count);
        m_at += count;
        return count;
    }

private:
    std::string m_bytes;
    std::size_t m_chunk;
    std::size_t m_at = 0;
};

// The enciphered lines as an old file holds them: each up to its first zero byte.
Lines enciphered(const Lines &plain, std::uint16_t key)
{
    Lines lines;
    for (const std::string &line : plain) {
        const std::string enciphered = tovrin::EncryptLine(line, key);
        lines.push_back(enciphered.substr(0, enciphered.find('\0')));
    }
    return lines;
}

// What every earlier copy wrote after Encrypt: every enciphered line up to its first zero byte, CR LF after it.
std::string oldFile(const Lines &plain, std::uint16_t key)
{
    std::string file;
    for (const std::string &line : plain) {
        const std::string enciphered = tovrin::EncryptLine(line, key);
        file += enciphered.substr(0, enciphered.find('\0')) + "\r\n";
    }
    return file;
}

// The enciphered lines --repair reads from an old file.
Lines repaired(const std::string &file, std::uint16_t key, const std::vector<tovrin::TextModel> &models,
               std::size_t chunk = SIZE_MAX)
{
    BytesSource source(file, chunk);
    tovrin::RepairedLines lines(source, key, models);
    Lines result{""};
    std::vector<tovrin::TextSegment> segments;
    while (lines.read(segments)) {
        for (const tovrin::TextSegment &segment : segments) {
            result.back() += segment.bytes;
            if (segment.endsLine)
                result.emplace_back();
        }
        segments.clear();
    }
    if (result.back().empty())
        result.pop_back();
    return result;
}

Lines linesOf(const std::string &text)
{
    Lines lines;
    for (std::size_t from = 0, end; from < text.size(); from = end + 1) {
        end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(from, end - from));
    }
    return lines;
}

// The models --repair reads prose by: those of every code page (its default), or of one.
std::vector<tovrin::TextModel> everyCodePage()
{
    return tovrin::repairModels(nullptr);
}

std::vector<tovrin::TextModel> codePage(int number)
{
    return tovrin::repairModels(&platform::CodePage::windows(number));
}

Lines repaired(const std::string &file, std::uint16_t key, int codePageNumber, std::size_t chunk = SIZE_MAX)
{
    return repaired(file, key, codePage(codePageNumber), chunk);
}

Lines sample(const char *name, int codePage)
{
    std::ifstream file(std::string(TOVRIN_TEST_DATA) + "/" + name, std::ios::binary);
    const std::string utf8((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string bytes;
    const auto recoder = platform::recoderToCodePage("UTF-8", platform::CodePage::windows(codePage));
    recoder->convert(utf8, bytes);
    recoder->finish(bytes);
    return linesOf(bytes);
}

// The first key from `start` under which the enciphered lines (as an old file holds them) pass `wanted`.
template <typename Wanted> std::uint16_t keyWhere(const Lines &plain, std::uint16_t start, Wanted wanted)
{
    for (std::uint16_t key = start;; ++key) {
        if (wanted(enciphered(plain, key)))
            return key;
    }
}

// How the text is read: in chunks of `chunkBytes`, each read and judged by one of `judges` threads, from a source
// that gives `sourceChunk` bytes at a time.
struct ChunkCase
{
    const char *name;
    std::size_t chunkBytes;
    unsigned judges;
    std::size_t sourceChunk;
};

void PrintTo(const ChunkCase &row, std::ostream *out)
{
    *out << row.name;
}

struct Repair
{
    Lines lines{""};
    std::size_t joined = 0;
    std::optional<std::uint64_t> zeroAt;
};

Repair repairedIn(const std::string &file, std::uint16_t key, const std::vector<tovrin::TextModel> &models,
                  const ChunkCase &reading)
{
    BytesSource source(file, reading.sourceChunk);
    tovrin::RepairedLines lines(source, key, models, reading.judges, reading.chunkBytes);
    Repair result;
    std::vector<tovrin::TextSegment> segments;
    while (lines.read(segments)) {
        for (const tovrin::TextSegment &segment : segments) {
            result.lines.back() += segment.bytes;
            if (segment.endsLine)
                result.lines.emplace_back();
        }
        segments.clear();
    }
    result.joined = lines.joined();
    result.zeroAt = lines.zeroAt();
    return result;
}

// An old file under one key with CR LF pairs of every kind: inside lines, after empty lines and lines shorter than
// the cipher's 16 bytes of memory (whose pairs are judged in the text's order), after a lone CR, and a CR at its
// very end.
std::string fileOfEveryPair(std::uint16_t key, std::size_t bytes)
{
    const Lines prose = sample("prose_en.txt", 1252);
    Lines plain;
    std::size_t size = 0;
    for (std::size_t i = 0; size < bytes; ++i) {
        // The same prose after a number, so that the enciphered bytes differ every time; a line whose bytes hold
        // a CR LF and no zero byte after a short line, an empty one and a line of prose.
        std::string line = std::to_string(i) + " " + prose[i % prose.size()];
        const std::string enciphered = tovrin::EncryptLine(line, key);
        if (enciphered.find("\r\n") == std::string::npos || enciphered.find('\0') != std::string::npos)
            continue;
        for (const std::string &each :
             {prose[i % prose.size()].substr(0, i % 19), std::string(), line, prose[(i + 1) % prose.size()]}) {
            plain.push_back(each);
            size += each.size() + 2;
        }
        // A large file has more lines of plain prose between them.
        for (std::size_t more = 0; bytes > (std::size_t(64) << 10) && more < 32; ++more) {
            plain.push_back(prose[(i + more) % prose.size()]);
            size += plain.back().size() + 2;
        }
    }
    std::string file = oldFile(plain, key);
    // Lines of a CR and of an LF alone, which decipher to no text, keep their bytes.
    file += "\r\r\n\n\r\n" + tovrin::EncryptLine("The end.", key).substr(0, 7) + "\r";
    return file;
}

class ChunkEdges : public testing::TestWithParam<ChunkCase>
{
};

// However the text is cut in chunks and however many threads judge them, every CR LF is judged as in one chunk that
// holds the whole text: a line, a pair or the bytes after it on a chunk's edge, a short line before it.
TEST_P(ChunkEdges, GiveTheLinesOfOneChunk)
{
    const std::uint16_t key = 4242;
    const std::string file = fileOfEveryPair(key, GetParam().chunkBytes < 64 ? 24 << 10 : 3 << 20);
    const std::vector<tovrin::TextModel> models = everyCodePage();
    const Repair whole = repairedIn(file, key, models, {"Whole", file.size() + 1, 1, SIZE_MAX});
    ASSERT_GE(whole.joined, 8u);
    ASSERT_GE(whole.lines.size(), 400u);
    ASSERT_EQ(whole.lines.back(), tovrin::EncryptLine("The end.", key).substr(0, 7) + "\r");
    const Repair got = repairedIn(file, key, models, GetParam());
    EXPECT_EQ(got.joined, whole.joined);
    EXPECT_EQ(got.lines, whole.lines);
    EXPECT_FALSE(got.zeroAt);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChunkEdges,
    testing::Values(ChunkCase{"OneByte", 1, 3, SIZE_MAX}, ChunkCase{"TwoBytes", 2, 2, 3},
                    ChunkCase{"FifteenBytes", 15, 3, SIZE_MAX}, ChunkCase{"SixteenBytes", 16, 1, 5},
                    ChunkCase{"SeventeenBytes", 17, 4, SIZE_MAX}, ChunkCase{"EighteenBytes", 18, 3, 7},
                    ChunkCase{"NineteenBytes", 19, 2, SIZE_MAX}, ChunkCase{"TwentyBytes", 20, 3, SIZE_MAX},
                    ChunkCase{"ThirtySevenBytes", 37, 4, 1000}, ChunkCase{"FourKiB", 4096, 4, SIZE_MAX},
                    ChunkCase{"OneThread", tovrin::RepairedText::kChunkBytes, 1, SIZE_MAX},
                    ChunkCase{"FourThreads", tovrin::RepairedText::kChunkBytes, 4, 100000}),
    [](const testing::TestParamInfo<ChunkCase> &row) { return std::string(row.param.name); });

TEST(RepairedLines, LoneCrAndLfStayInTheirLine)
{
    const Lines plain = sample("prose_en.txt", 1252);
    const std::uint16_t key = keyWhere(plain, 1, [](const Lines &lines) {
        const auto holds = [&lines](const char *bytes) {
            return std::any_of(lines.begin(), lines.end(),
                               [bytes](const std::string &line) { return line.find(bytes) != std::string::npos; });
        };
        const auto ends = [&lines](char byte) {
            return std::any_of(lines.begin(), lines.end(),
                               [byte](const std::string &line) { return !line.empty() && line.back() == byte; });
        };
        return holds("\r") && holds("\n") && !holds("\r\n") && ends('\r') && ends('\n');
    });
    const Lines expected = enciphered(plain, key);
    EXPECT_EQ(repaired(oldFile(plain, key), key, 1252), expected);
    // Read a byte at a time, every CR waits for what follows.
    EXPECT_EQ(repaired(oldFile(plain, key), key, 1252, 1), expected);
}

TEST(RepairedLines, AZeroByteEndsTheText)
{
    EXPECT_EQ(repaired("ab\r\ncd\0ef\r\ngh\r\n"s, 7, 1252), (Lines{"ab", "cd"}));
    // Wherever a chunk ends, and in the bytes that judging the one before reads after it.
    for (std::size_t chunk = 1; chunk <= 24; ++chunk) {
        const Repair got = repairedIn("ab\r\ncd\0ef\r\ngh\r\n"s, 7, codePage(1252), {"", chunk, 2, SIZE_MAX});
        EXPECT_EQ(got.lines, (Lines{"ab", "cd"})) << "chunks of " << chunk;
        EXPECT_EQ(got.zeroAt, 6u) << "chunks of " << chunk;
    }
}

TEST(RepairedLines, KeepsACrLfInsideALineWhereTheLineReadsOn)
{
    const Lines plain = sample("prose_en.txt", 1252);
    // A pair with at least a dozen bytes of its line after it.
    const std::uint16_t key = keyWhere(plain, 100, [](const Lines &lines) {
        return std::any_of(lines.begin(), lines.end(), [](const std::string &line) {
            const std::size_t at = line.find("\r\n");
            return at != std::string::npos && at + 2 + 12 <= line.size();
        });
    });
    const Lines expected = enciphered(plain, key);
    for (const std::size_t chunk : {SIZE_MAX, std::size_t(7), std::size_t(1)})
        EXPECT_EQ(repaired(oldFile(plain, key), key, 1252, chunk), expected) << "key " << key << ", chunk " << chunk;
}

// Of each text's lines, those that hold no zero byte once enciphered (the rest of a line after its zero byte is
// not in an old file), the share that comes back exactly, in its place; and the share of texts that come back with
// exactly their number of lines.
struct RecoveryCase
{
    const char *name;
    const char *file;
    int codePage;
};

void PrintTo(const RecoveryCase &row, std::ostream *out)
{
    *out << row.name;
}

class Recovery : public testing::TestWithParam<RecoveryCase>
{
};

// The lines of `expected` without a zero byte that a longest common run of lines with `got` holds.
std::size_t linesInPlace(const Lines &expected, const Lines &got)
{
    std::vector<std::vector<std::size_t>> longest(expected.size() + 1, std::vector<std::size_t>(got.size() + 1, 0));
    for (std::size_t i = expected.size(); i-- > 0;) {
        for (std::size_t j = got.size(); j-- > 0;) {
            const bool counts = expected[i] == got[j] && expected[i].find('\0') == std::string::npos;
            longest[i][j] = std::max({longest[i + 1][j], longest[i][j + 1], counts ? longest[i + 1][j + 1] + 1 : 0});
        }
    }
    return longest[0][0];
}

TEST_P(Recovery, BringsBackAlmostEveryLineWithoutAZeroByte)
{
    const Lines plain = sample(GetParam().file, GetParam().codePage);
    const std::vector<tovrin::TextModel> models = everyCodePage();
    std::size_t lines = 0;
    std::size_t back = 0;
    std::size_t texts = 0;
    std::size_t textsWithTheirLines = 0;
    for (unsigned key = 11; key < 65536; key += 37) {
        Lines expected;
        for (const std::string &line : plain) {
            expected.push_back(tovrin::EncryptLine(line, static_cast<std::uint16_t>(key)));
            lines += expected.back().find('\0') == std::string::npos ? 1 : 0;
        }
        // Whatever the locale: the models of every code page.
        const Lines got =
            repaired(oldFile(plain, static_cast<std::uint16_t>(key)), static_cast<std::uint16_t>(key), models);
        back += linesInPlace(expected, got);
        ++texts;
        textsWithTheirLines += got.size() == expected.size() ? 1 : 0;
    }
    const double lineShare = double(back) / double(lines);
    const double textShare = double(textsWithTheirLines) / double(texts);
    std::printf("%s: %zu of %zu lines without a zero byte back (%.3f%%); %zu of %zu texts with their number of lines\n",
                GetParam().name, back, lines, 100 * lineShare, textsWithTheirLines, texts);
    RecordProperty("lines_back_percent", std::to_string(100 * lineShare));
    EXPECT_GE(lineShare, 0.999);
    EXPECT_GE(textShare, 0.99);
}

INSTANTIATE_TEST_SUITE_P(Table, Recovery,
                         testing::Values(RecoveryCase{"English", "prose_en.txt", 1252},
                                         RecoveryCase{"Russian", "prose_ru.txt", 1251}),
                         [](const testing::TestParamInfo<RecoveryCase> &row) { return std::string(row.param.name); });

// Inner pairs are rare (well under one line in a hundred holds one), so a text made of lines that hold one shows
// how many come back, and lines of tables and rules between them, which are no prose, whether true line breaks
// stay: a pair joins its line by what the model that reads it best says, the cipher starts afresh after every
// line break, and neither a line of dashes nor a pair near its line's end is taken for what it is not.
struct PairsCase
{
    const char *name;
    const char *file;
    int storedIn;
    int models; // 0: every code page, as --repair reads without --code-page
};

void PrintTo(const PairsCase &row, std::ostream *out)
{
    *out << row.name;
}

class InnerPairs : public testing::TestWithParam<PairsCase>
{
};

TEST_P(InnerPairs, ComeBackAndNoLineBreakOfTablesAndRulesJoins)
{
    Lines prose;
    for (const std::string &line : sample(GetParam().file, GetParam().storedIn)) {
        if (!line.empty() && !line.starts_with("#"))
            prose.push_back(line);
    }
    const Lines tables{"+----------+----------+----------+",
                       "| Year     | Apples   | Pears    |",
                       "|----------+----------+----------|",
                       "| 1999     |     1204 |      318 |",
                       "| 2000     |      987 |      402 |",
                       "==================================",
                       "----------------------------------",
                       "1.  2.  3.  4.  5.  6.  7.  8.  9.",
                       "* * *",
                       "--",
                       "12",
                       "0000000000000000000000000000000000"};
    const std::vector<tovrin::TextModel> models =
        GetParam().models == 0 ? everyCodePage() : codePage(GetParam().models);
    std::size_t pairs = 0;
    std::size_t pairsBack = 0;
    std::size_t breaks = 0;
    std::size_t breaksJoined = 0;
    // Pairs 1 to 4 bytes before their line's end, whose few bytes after them tell little. (Right at its end, a pair
    // reads as a line break and an empty line, which prose holds far more often.)
    std::size_t allNearTheEnd = 0;
    std::size_t nearTheEndSplit = 0;
    for (unsigned key = 5; key < 65536 && pairs < 500; key += 13) {
        const auto k = static_cast<std::uint16_t>(key);
        // The lines whose enciphered bytes hold a CR LF and no zero byte, each after a line of a table or a rule
        // and a line of plain prose.
        Lines plain;
        std::size_t table = key;
        for (std::size_t i = 0; i < prose.size(); ++i) {
            const std::string enciphered = tovrin::EncryptLine(prose[i], k);
            if (enciphered.find("\r\n") == std::string::npos || enciphered.find('\0') != std::string::npos)
                continue;
            plain.push_back(tables[table++ % tables.size()]);
            plain.push_back(prose[(i + 1) % prose.size()]);
            plain.push_back(prose[i]);
            plain.push_back(tables[table++ % tables.size()]);
        }
        const Lines expected = enciphered(plain, k);
        const Lines got = repaired(oldFile(plain, k), k, models);
        // Where each line ends in the old file, and where the repaired lines do.
        std::vector<std::size_t> ends;
        std::vector<std::size_t> gotEnds;
        std::vector<std::size_t> nearTheEnd;
        std::size_t at = 0;
        for (const std::string &line : expected) {
            ends.push_back(at += line.size());
            at += 2;
            for (std::size_t pair = line.find("\r\n"); pair != std::string::npos; pair = line.find("\r\n", pair + 1)) {
                ++pairs;
                if (line.size() - pair - 2 >= 1 && line.size() - pair - 2 <= 4)
                    nearTheEnd.push_back(ends.back() - line.size() + pair);
            }
        }
        at = 0;
        for (const std::string &line : got) {
            gotEnds.push_back(at += line.size());
            at += 2;
        }
        for (const std::size_t end : ends) {
            ++breaks;
            breaksJoined += std::binary_search(gotEnds.begin(), gotEnds.end(), end) ? 0 : 1;
        }
        // Every end of a repaired line that is no line's end is a pair split.
        for (const std::size_t end : gotEnds)
            pairsBack += std::binary_search(ends.begin(), ends.end(), end) ? 0 : 1;
        for (const std::size_t pair : nearTheEnd)
            nearTheEndSplit += std::binary_search(gotEnds.begin(), gotEnds.end(), pair) ? 1 : 0;
        allNearTheEnd += nearTheEnd.size();
    }
    pairsBack = pairs - pairsBack;
    std::printf("%s: %zu of %zu inner pairs back (%.1f%%), %zu of %zu line breaks joined\n", GetParam().name, pairsBack,
                pairs, 100.0 * double(pairsBack) / double(pairs), breaksJoined, breaks);
    std::printf("%s: %zu of %zu pairs near their line's end split\n", GetParam().name, nearTheEndSplit, allNearTheEnd);
    ASSERT_GE(pairs, 400u);
    EXPECT_GE(double(pairsBack) / double(pairs), 0.9);
    EXPECT_LE(double(nearTheEndSplit) / double(allNearTheEnd), 0.3);
    EXPECT_LE(double(breaksJoined) / double(breaks), 0.0005);
}

INSTANTIATE_TEST_SUITE_P(Table, InnerPairs,
                         testing::Values(PairsCase{"English", "prose/english.txt", 1252, 0},
                                         PairsCase{"Russian", "prose/russian.txt", 1251, 0},
                                         PairsCase{"EnglishIn1251", "prose/english.txt", 1251, 1251},
                                         PairsCase{"RussianIn1251", "prose/russian.txt", 1251, 1251}),
                         [](const testing::TestParamInfo<PairsCase> &row) { return std::string(row.param.name); });

} // namespace
