// The stored form of texts: written so that every text reads back exactly, unchanged where nothing needed the
// trailer, and with the text before the zero byte as older copies wrote it; read with the trailer only where it
// matches the text, and by the reading rules everywhere else.

#include "tovrin/core/area_capacity.h"
#include "tovrin/core/stored_text/reading_rules.h"
#include "tovrin/core/stored_text/stored_text_reader.h"
#include "tovrin/core/stored_text/stored_text_writer.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using namespace std::string_literals;
using Pieces = std::vector<std::string>; // a text's pieces between line breaks: n breaks give n + 1 pieces

std::string storedFile(const Pieces &pieces)
{
    tovrin::StoredFileBuilder builder;
    for (const std::string &piece : pieces)
        builder.addPiece(piece);
    return builder.finish();
}

struct ReadBack
{
    tovrin::TrailerState trailer;
    Pieces pieces;
};

ReadBack readBack(const std::string &file)
{
    tovrin::MemoryBytes bytes(file);
    const tovrin::StoredLayout layout = tovrin::examineStoredFile(bytes);
    tovrin::StoredTextReader reader(bytes, layout);
    Pieces pieces{""};
    std::vector<tovrin::TextSegment> segments;
    bool open = false;
    while (reader.read(segments)) {
        for (const tovrin::TextSegment &segment : segments) {
            EXPECT_EQ(segment.startsLine, !open);
            pieces.back() += segment.bytes;
            if (segment.endsLine)
                pieces.emplace_back();
            open = !segment.endsLine;
        }
        segments.clear();
    }
    return {layout.trailer, pieces};
}

// What every earlier copy of the program wrote: each piece up to its first zero byte, CR LF between them.
std::string writtenByOlderCopies(const Pieces &pieces)
{
    std::string file;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        file += (i > 0 ? "\r\n" : "") + std::string(tovrin::writtenPart(pieces[i]));
    return file;
}

// The pieces of a file by the reading rules alone.
Pieces byTheReadingRules(const std::string &file)
{
    const std::string text = tovrin::textFromFileBytes(file);
    Pieces pieces{""};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\r\n") == 0) {
            pieces.emplace_back();
            ++i;
        } else {
            pieces.back() += text[i];
        }
    }
    return pieces;
}

std::string littleEndian(std::uint64_t value, std::size_t bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// A trailer put together by hand, field by field as docs/file-format.md lays it out, with zlib's CRC-32.
std::string withTrailer(const std::string &text, const std::string &records, const std::string &rests)
{
    std::string file = text + '\0' + "VKF\x01"s + records + rests;
    file += littleEndian(4 + records.size() + rests.size() + 24, 8) + littleEndian(records.size(), 8);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(file.data()), static_cast<uInt>(file.size()));
    return file + littleEndian(crc, 4) + "VKF\x01"s;
}

// Lines of random bytes, zero, CR and LF among them often.
Pieces trickyPieces(std::mt19937 &random, std::size_t count, std::size_t longest)
{
    const std::string often("\0\r\n\r\nab"s);
    Pieces pieces(count);
    for (std::string &piece : pieces) {
        piece.resize(random() % (longest + 1));
        for (char &byte : piece)
            byte = random() % 3 == 0 ? often[random() % often.size()] : static_cast<char>(random());
    }
    return pieces;
}

// --- Exact files, field by field.

struct LayoutCase
{
    const char *name;
    Pieces pieces;
    std::string file;
};

void PrintTo(const LayoutCase &row, std::ostream *out)
{
    *out << row.name;
}

class StoredLayoutOf : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(StoredLayoutOf, IsTheDocumentedBytesAndReadsBack)
{
    EXPECT_EQ(storedFile(GetParam().pieces), GetParam().file);
    const ReadBack back = readBack(GetParam().file);
    EXPECT_EQ(back.pieces, GetParam().pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StoredLayoutOf,
    testing::Values(
        // Nothing that needs a trailer: the file of older copies, byte for byte.
        LayoutCase{"EmptyText", {""}, ""}, LayoutCase{"LinesWithFinalBreak", {"ab", "cd", ""}, "ab\r\ncd\r\n"},
        LayoutCase{"NoFinalBreak", {"ab", "cd"}, "ab\r\ncd"}, LayoutCase{"EmptyLines", {"", "", ""}, "\r\n\r\n"},
        LayoutCase{"HighAndControlBytes", {"\x01\x7f\xff\t\x1a", ""}, "\x01\x7f\xff\t\x1a\r\n"},
        // The only line is cut: a cut record at 1 (first number 1 * 2 + 0), 1 byte after the zero: "b".
        LayoutCase{"OnlyLineCut", {"a\0b"s}, withTrailer("a", "\x02\x01", "b")},
        // A lone CR and a lone LF need the trailer, but no record.
        LayoutCase{"LoneCrAndLf", {"a\rb", "c\nd", ""}, withTrailer("a\rb\r\nc\nd\r\n", "", "")},
        // A pair inside a line at 1: first number 1 * 2 + 1.
        LayoutCase{"PairInsideALine", {"a\r\nb", "c"}, withTrailer("a\r\nb\r\nc", "\x03", "")},
        // A CR that ends its line is no pair with the line break after it.
        LayoutCase{"CrEndingALine", {"a\r", "b", ""}, withTrailer("a\r\r\nb\r\n", "", "")},
        // Cut at 1 with 2 bytes after it, then a pair at 3 (2 further on: 2 * 2 + 1) and a cut at 7 (4 further
        // on: 4 * 2 + 0) with 3 bytes after it.
        LayoutCase{"SeveralRecords",
                   {"x\0\r\n"s, "\r\nab\0\0yz"s, ""},
                   withTrailer("x\r\n\r\nab\r\n", "\x02\x02\x05\x08\x03", "\r\n\0yz"s)},
        // A line that starts with its zero byte writes nothing before it, and its cut is where it starts.
        LayoutCase{"ZeroFirstInTheLastLine", {"ok", "\0tail"s}, withTrailer("ok\r\n", "\x08\x04", "tail")},
        // A record 200 bytes on takes two bytes: 200 * 2 + 1 is 0x91 0x03.
        LayoutCase{"FarRecord",
                   {std::string(200, 'x') + "\r\n", ""},
                   withTrailer(std::string(200, 'x') + "\r\n\r\n", "\x91\x03", "")}),
    [](const testing::TestParamInfo<LayoutCase> &row) { return std::string(row.param.name); });

// --- The examples of docs/file-format.md, byte for byte.

// The bytes of a C string as the document writes them, quotes and all, from `at` on; `at` moves past it.
std::string quoted(const std::string &text, std::size_t &at)
{
    std::string bytes;
    for (++at; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] != '\\') {
            bytes += text[at];
            continue;
        }
        const char escaped = text[++at];
        bytes += escaped == '0' ? '\0' : escaped == 'r' ? '\r' : escaped == 'n' ? '\n' : escaped;
    }
    ++at;
    return bytes;
}

struct DocumentExample
{
    Pieces lines;
    std::string file;
};

// Every ```text block that starts with "lines:": the lines, then the file's bytes, in hexadecimal or as strings.
std::vector<DocumentExample> documentExamples()
{
    std::ifstream document(VESSIK_FILE_FORMAT_DOC);
    std::vector<DocumentExample> examples;
    std::string line;
    bool inExample = false;
    while (std::getline(document, line)) {
        if (line == "```text") {
            inExample = std::getline(document, line) && line.starts_with("lines:");
            if (!inExample)
                continue;
            examples.emplace_back();
            for (std::size_t at = line.find('"'); at != std::string::npos; at = line.find('"', at))
                examples.back().lines.push_back(quoted(line, at));
            continue;
        }
        if (line == "```") {
            inExample = false;
            continue;
        }
        if (!inExample)
            continue;
        line = line.substr(0, line.find('#'));
        for (std::size_t at = 0; at < line.size();) {
            if (line[at] == ' ') {
                ++at;
            } else if (line[at] == '"') {
                examples.back().file += quoted(line, at);
            } else {
                examples.back().file += static_cast<char>(std::stoi(line.substr(at, 2), nullptr, 16));
                at += 2;
            }
        }
    }
    return examples;
}

TEST(DocumentedExamples, AreWhatTheWriterWritesAndReadBack)
{
    const std::vector<DocumentExample> examples = documentExamples();
    EXPECT_GE(examples.size(), 7u);
    for (const DocumentExample &example : examples) {
        SCOPED_TRACE(testing::PrintToString(example.lines));
        EXPECT_EQ(storedFile(example.lines), example.file);
        const ReadBack back = readBack(example.file);
        EXPECT_EQ(back.trailer, tovrin::TrailerState::Used);
        EXPECT_EQ(back.pieces, example.lines);
    }
}

// --- Every text back, and the part before the zero byte as older copies wrote it.

TEST(StoredText, EveryTextReadsBackExactly)
{
    std::mt19937 random(13);
    for (int round = 0; round < 20000; ++round) {
        const Pieces pieces = trickyPieces(random, 1 + random() % 8, random() % 4 == 0 ? 300 : 12);
        const std::string file = storedFile(pieces);
        const ReadBack back = readBack(file);
        ASSERT_EQ(back.pieces, pieces) << "round " << round;

        const bool needed = std::any_of(pieces.begin(), pieces.end(), tovrin::needsTrailer);
        const std::size_t zero = file.find('\0');
        ASSERT_EQ(zero != std::string::npos, needed) << "round " << round;
        ASSERT_EQ(back.trailer, needed ? tovrin::TrailerState::Used : tovrin::TrailerState::None);
        // Readers that end the text at its first zero byte see what older copies wrote.
        ASSERT_EQ(file.substr(0, zero), writtenByOlderCopies(pieces)) << "round " << round;
    }
}

// The lines of a stored text as one framed stream, split again in pieces of any size, are the text's pieces.
TEST(StoredText, FramedStreamSplitsBackIntoTheLinesWhateverThePieces)
{
    std::mt19937 random(23);
    for (int round = 0; round < 3000; ++round) {
        Pieces pieces = trickyPieces(random, 1 + random() % 8, random() % 4 == 0 ? 100 : 10);
        if (round % 3 == 0)
            pieces.emplace_back();
        const std::string file = storedFile(pieces);
        tovrin::MemoryBytes bytes(file);
        const tovrin::StoredLayout layout = tovrin::examineStoredFile(bytes);
        if (layout.trailer != tovrin::TrailerState::Used)
            continue;
        tovrin::FramedText framed(bytes, layout);
        std::string stream;
        for (;;) {
            // Room for a few bytes, and a guard after them that must stay as it is.
            const std::size_t room = 2 + random() % 6;
            std::string buffer(room + 1, '#');
            const std::size_t got = framed.read(buffer.data(), room);
            ASSERT_LE(got, room);
            ASSERT_EQ(buffer[room], '#');
            if (got == 0)
                break;
            stream.append(buffer.data(), got);
        }

        tovrin::FramedLineSplitter splitter;
        std::vector<tovrin::TextSegment> segments;
        Pieces back{""};
        const auto take = [&] {
            for (const tovrin::TextSegment &segment : segments) {
                back.back() += segment.bytes;
                if (segment.endsLine)
                    back.emplace_back();
            }
            segments.clear();
        };
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t length = std::min<std::size_t>(stream.size() - at, 1 + random() % 9);
            std::string piece = stream.substr(at, length);
            splitter.split(piece.data(), piece.size(), segments);
            take();
            at += length;
        }
        splitter.finish(segments);
        take();
        ASSERT_EQ(back, pieces) << "round " << round << ", stream " << testing::PrintToString(stream);
    }
}

// Lines cut at the reader's piece boundary (a quarter mebibyte): a CR LF pair inside a line, a lone CR and a
// line break each falling on either side of it.
TEST(StoredText, ReadsPairsAndBreaksAcrossItsPieces)
{
    constexpr std::size_t boundary = std::size_t(256) << 10;
    for (std::size_t at = boundary - 3; at <= boundary + 2; ++at) {
        for (const std::string &bytes : {"\r\n"s, "\r"s, "\n"s, "\r\r\n"s, "\0\r\n"s}) {
            std::string first(at, 'a');
            first += bytes + "tail";
            const Pieces pieces{first, "second\rline", ""};
            ASSERT_EQ(readBack(storedFile(pieces)).pieces, pieces) << "at " << at;
            // The same place as a line break.
            const Pieces broken{std::string(at, 'b') + "\r", "\nnext", ""};
            ASSERT_EQ(readBack(storedFile(broken)).pieces, broken) << "at " << at;
        }
    }
}

TEST(StoredText, MillionLinesReadBack)
{
    // 1,048,576 lines, a quarter of them with a zero byte, a CR or an LF, the others plain.
    std::mt19937 random(17);
    Pieces pieces(std::size_t(1) << 20);
    for (std::string &piece : pieces) {
        piece = std::string(random() % 6, 'x');
        if (random() % 4 == 0)
            piece.insert(random() % (piece.size() + 1), 1, "\0\r\n"[random() % 3]);
    }
    pieces.emplace_back();
    const std::string file = storedFile(pieces);
    EXPECT_EQ(file.substr(0, file.find('\0')), writtenByOlderCopies(pieces));
    const ReadBack back = readBack(file);
    EXPECT_EQ(back.trailer, tovrin::TrailerState::Used);
    EXPECT_TRUE(back.pieces == pieces);

    const Pieces empty(std::size_t(1) << 20, "");
    EXPECT_TRUE(readBack(storedFile(empty)).pieces == empty);
}

// A text written line by line in parts taken anywhere, also between the CR and LF of a pair and inside a line's
// bytes after its zero, and joined in order, gives the file of the whole text.
TEST(StoredText, PartsJoinedInOrderGiveTheWholeFile)
{
    std::mt19937 random(19);
    for (int round = 0; round < 3000; ++round) {
        Pieces pieces = trickyPieces(random, random() % 7, 40);
        tovrin::StoredTextWriter writer;
        tovrin::MemoryStore records;
        tovrin::MemoryStore rests;
        tovrin::TrailerBuilder trailer(records, rests);
        std::string file;
        std::string part;
        const auto take = [&] {
            trailer.add(writer.takePart(), tovrin::stored_format::crc32Of(0, part));
            file += part;
            part.clear();
        };
        for (const std::string &piece : pieces) {
            for (std::size_t at = 0; at < piece.size();) {
                const std::size_t length = std::min<std::size_t>(piece.size() - at, random() % 5);
                writer.addPiece(std::string_view(piece).substr(at, length), part);
                at += length;
                if (random() % 3 == 0)
                    take();
            }
            writer.endLine(part);
            if (random() % 3 == 0)
                take();
        }
        take();
        trailer.finish([&file](std::string_view bytes) { file += bytes; });

        // Every line with CR LF after it, as tovrin-cli writes: the whole text's last piece is empty.
        pieces.emplace_back();
        ASSERT_EQ(file, storedFile(pieces)) << "round " << round;
    }
}

// The window refuses unread a file larger than any text it can take would be stored in: the densest trailers,
// of the shortest lines, stay within that limit.
TEST(StoredText, FileOfATextWithinTheCapacityIsWithinTheFileLimit)
{
    for (const std::string &line : {"\0"s, "\0x"s, "\r\n"s, "\r"s, "\0\0"s, "x\r\n\0"s}) {
        Pieces pieces(3000, line);
        pieces.emplace_back();
        const std::size_t textBytes = pieces.size() * 2 - 2 + line.size() * (pieces.size() - 1);
        ASSERT_TRUE(tovrin::fitsInArea(std::string(textBytes, 'x'), {textBytes, SIZE_MAX, SIZE_MAX}));
        EXPECT_LE(storedFile(pieces).size(), tovrin::storedFileLimit({textBytes, SIZE_MAX, SIZE_MAX}))
            << testing::PrintToString(line);
    }
}

// --- Files whose trailer is not used.

std::string sample()
{
    return storedFile({"first\0line"s, "a\rb", "c\r\nd", "last"});
}

struct DamageCase
{
    const char *name;
    std::string file;
    tovrin::TrailerState trailer;
};

void PrintTo(const DamageCase &row, std::ostream *out)
{
    *out << row.name;
}

class UnusedTrailer : public testing::TestWithParam<DamageCase>
{
};

TEST_P(UnusedTrailer, LeavesTheFileToTheReadingRules)
{
    const ReadBack back = readBack(GetParam().file);
    EXPECT_EQ(back.trailer, GetParam().trailer);
    EXPECT_EQ(back.pieces, byTheReadingRules(GetParam().file));
}

std::string changedAt(std::string file, std::size_t at)
{
    file[at] = static_cast<char>(file[at] ^ 0x20);
    return file;
}

std::string changedFromEnd(std::string file, std::size_t back)
{
    return changedAt(std::move(file), file.size() - back);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnusedTrailer,
    testing::Values(
        DamageCase{"TextChanged", changedAt(sample(), 2), tovrin::TrailerState::Mismatch},
        DamageCase{"RecordChanged", changedAt(sample(), sample().find('\0') + 5), tovrin::TrailerState::Mismatch},
        DamageCase{"CutBytesChanged", changedFromEnd(sample(), 25), tovrin::TrailerState::Mismatch},
        DamageCase{"CrcChanged", changedFromEnd(sample(), 6), tovrin::TrailerState::Mismatch},
        DamageCase{"LengthChanged", changedFromEnd(sample(), 24), tovrin::TrailerState::Mismatch},
        DamageCase{"LaterVersion", sample().substr(0, sample().size() - 1) + "\x02", tovrin::TrailerState::Mismatch},
        DamageCase{"BytesAddedAfterIt", sample() + "\r\n", tovrin::TrailerState::None},
        DamageCase{"Utf16Text", "H\0i\0\r\0\n\0"s, tovrin::TrailerState::None},
        DamageCase{"ZeroThenOther", "text\r\n\0\x01\x02VKF\x01"s, tovrin::TrailerState::None},
        // Ends like a trailer, but its lengths reach beyond the file.
        DamageCase{"SignatureByChance", "abcdef\0"s + std::string(8, '\xff') + std::string(12, '\0') + "VKF\x01"s,
                   tovrin::TrailerState::Mismatch}),
    [](const testing::TestParamInfo<DamageCase> &row) { return std::string(row.param.name); });

// Cut anywhere inside its trailer, a file reads as older copies read it.
TEST(UnusedTrailer, FileCutInsideItsTrailerReadsByTheRules)
{
    const std::string file = sample();
    for (std::size_t size = file.find('\0'); size < file.size(); ++size) {
        const std::string cut = file.substr(0, size);
        const ReadBack back = readBack(cut);
        ASSERT_NE(back.trailer, tovrin::TrailerState::Used) << size;
        ASSERT_EQ(back.pieces, byTheReadingRules(cut)) << size;
        tovrin::MemoryBytes bytes(cut);
        ASSERT_EQ(tovrin::trailerAfterZero(bytes, file.find('\0')),
                  size > file.find('\0') + 3 ? tovrin::TrailerState::Mismatch : tovrin::TrailerState::None);
    }
}

// Records whose checksum holds but that do not fit the text (as only a deliberate forgery could give) are not
// used either.
struct ForgedCase
{
    const char *name;
    std::string text;
    std::string records;
    std::string rests;
};

void PrintTo(const ForgedCase &row, std::ostream *out)
{
    *out << row.name;
}

class ForgedRecords : public testing::TestWithParam<ForgedCase>
{
};

TEST_P(ForgedRecords, AreNotUsed)
{
    const std::string file = withTrailer(GetParam().text, GetParam().records, GetParam().rests);
    const ReadBack back = readBack(file);
    EXPECT_EQ(back.trailer, tovrin::TrailerState::Mismatch);
    EXPECT_EQ(back.pieces, byTheReadingRules(file));
}

INSTANTIATE_TEST_SUITE_P(Table, ForgedRecords,
                         testing::Values(ForgedCase{"PairWhereNoCrLf", "ab\r\ncd", "\x01", ""},
                                         ForgedCase{"CutInsideALine", "ab\r\ncd", "\x02\x00"s, ""},
                                         ForgedCase{"CutBeyondTheText", "ab", "\x06\x00"s, ""},
                                         ForgedCase{"TwoRecordsAtOnePlace", "ab\r\ncd", "\x05\x00"s, ""},
                                         ForgedCase{"MoreCutBytesThanKept", "ab", "\x04\x05", "xy"},
                                         ForgedCase{"CutBytesLeftOver", "ab", "\x04\x01", "xy"},
                                         ForgedCase{"TruncatedNumber", "ab", "\x84", ""},
                                         ForgedCase{"LongerFormThanNeeded", "ab", "\x84\x00\x00"s, ""},
                                         ForgedCase{"ZeroInTheText", "a\0b"s, "", ""},
                                         // A pair at 2 (2 * 2 + 1): a CR with no LF after it, a CR that ends the
                                         // text, the text's end itself.
                                         ForgedCase{"PairOnALoneCr", "ab\rcd", "\x05", ""},
                                         ForgedCase{"PairOnTheLastByte", "ab\r", "\x05", ""},
                                         ForgedCase{"PairAtTheTextsEnd", "ab", "\x05", ""},
                                         ForgedCase{"PairAfterTheFinalBreak", "ab\r\n", "\x09", ""}),
                         [](const testing::TestParamInfo<ForgedCase> &row) { return std::string(row.param.name); });

// A large text is checked in stretches side by side: whatever stretch holds what does not fit, the trailer is not
// used, and records that fit are wherever they lie.
struct LargeCase
{
    const char *name;
    double at; // where in the text, as a fraction of its length
    enum
    {
        TextChanged,
        ZeroInTheText,
        PairWhereNoCrLf,
        PairOnACrLf,
    } change;
    tovrin::TrailerState trailer;
};

void PrintTo(const LargeCase &row, std::ostream *out)
{
    *out << row.name;
}

class LargeText : public testing::TestWithParam<LargeCase>
{
};

TEST_P(LargeText, IsCheckedInEveryStretch)
{
    // 48 MiB of lines of 8 bytes: "abcdef" and CR LF.
    std::string text;
    for (std::size_t i = 0; i < (std::size_t(6) << 20); ++i)
        text += "abcdef\r\n";
    const auto at = static_cast<std::size_t>(GetParam().at * static_cast<double>(text.size())) / 8 * 8;
    std::string records;
    std::string file;
    switch (GetParam().change) {
    case LargeCase::TextChanged:
        file = changedAt(withTrailer(text, "", ""), at + 1);
        break;
    case LargeCase::ZeroInTheText:
        text[at + 1] = '\0';
        file = withTrailer(text, "", "");
        break;
    case LargeCase::PairWhereNoCrLf:
        tovrin::stored_format::appendVarint(records, (at + 2) * 2 + 1);
        file = withTrailer(text, records, "");
        break;
    case LargeCase::PairOnACrLf:
        // A pair, and a cut with one byte after it, on the same line's CR LF of two lines in a row.
        tovrin::stored_format::appendVarint(records, (at + 6) * 2 + 1);
        tovrin::stored_format::appendVarint(records, 8 * 2);
        tovrin::stored_format::appendVarint(records, 1);
        file = withTrailer(text, records, "x");
        break;
    }
    tovrin::MemoryBytes bytes(file);
    EXPECT_EQ(tovrin::examineStoredFile(bytes).trailer, GetParam().trailer);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LargeText,
    testing::Values(LargeCase{"ChangedAtTheStart", 0, LargeCase::TextChanged, tovrin::TrailerState::Mismatch},
                    LargeCase{"ChangedInTheMiddle", 0.5, LargeCase::TextChanged, tovrin::TrailerState::Mismatch},
                    LargeCase{"ChangedAtTheEnd", 0.9999, LargeCase::TextChanged, tovrin::TrailerState::Mismatch},
                    LargeCase{"ZeroInTheMiddle", 0.6, LargeCase::ZeroInTheText, tovrin::TrailerState::Mismatch},
                    LargeCase{"ZeroAtTheEnd", 0.9999, LargeCase::ZeroInTheText, tovrin::TrailerState::Mismatch},
                    LargeCase{"ForgedPairAtTheStart", 0, LargeCase::PairWhereNoCrLf, tovrin::TrailerState::Mismatch},
                    LargeCase{"ForgedPairInTheMiddle", 0.4, LargeCase::PairWhereNoCrLf, tovrin::TrailerState::Mismatch},
                    LargeCase{"ForgedPairAtTheEnd", 0.9999, LargeCase::PairWhereNoCrLf, tovrin::TrailerState::Mismatch},
                    LargeCase{"RecordsAtTheStart", 0, LargeCase::PairOnACrLf, tovrin::TrailerState::Used},
                    LargeCase{"RecordsInTheMiddle", 0.7, LargeCase::PairOnACrLf, tovrin::TrailerState::Used},
                    LargeCase{"RecordsAtTheEnd", 0.9999, LargeCase::PairOnACrLf, tovrin::TrailerState::Used}),
    [](const testing::TestParamInfo<LargeCase> &row) { return std::string(row.param.name); });

// --- The numbers of the trailer.

struct VarintCase
{
    const char *name;
    std::uint64_t value;
    std::string bytes;
};

class Varints : public testing::TestWithParam<VarintCase>
{
};

TEST_P(Varints, CodeAndReadBack)
{
    std::string coded;
    tovrin::stored_format::appendVarint(coded, GetParam().value);
    EXPECT_EQ(coded, GetParam().bytes);
    std::uint64_t value = 0;
    EXPECT_EQ(tovrin::stored_format::readVarint(coded + "rest", value), coded.size());
    EXPECT_EQ(value, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Table, Varints,
                         testing::Values(VarintCase{"Zero", 0, "\0"s}, VarintCase{"OneByte", 127, "\x7f"},
                                         VarintCase{"TwoBytes", 128, "\x80\x01"}, VarintCase{"Three", 300, "\xac\x02"},
                                         VarintCase{"Largest", UINT64_MAX, "\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01"}),
                         [](const testing::TestParamInfo<VarintCase> &row) { return std::string(row.param.name); });

TEST(Varints, RejectWhatNoWriterGives)
{
    std::uint64_t value = 0;
    for (const std::string &bytes : {"\x80"s, "\x80\x00"s, "\xff\x00"s, "\xff\xff\xff\xff\xff\xff\xff\xff\xff\x02"s,
                                     "\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x01"s, ""s})
        EXPECT_EQ(tovrin::stored_format::readVarint(bytes, value), 0u) << testing::PrintToString(bytes);
}

TEST(Crc32, IsTheCrcOfZlibAndPng)
{
    EXPECT_EQ(tovrin::stored_format::crc32Of(0, "123456789"), 0xCBF43926u);
    const std::uint32_t first = tovrin::stored_format::crc32Of(0, "12345");
    const std::uint32_t second = tovrin::stored_format::crc32Of(0, "6789");
    EXPECT_EQ(tovrin::stored_format::crc32Joined(first, second, 4), 0xCBF43926u);
}

} // namespace
