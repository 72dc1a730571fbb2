// The text coder of encoder-cli on texts handed over in reads of chosen sizes: a CR LF split between two pieces
// is still a line end, and every line is coded as a message of its own.

#include "encoder/cli/code_text.h"
#include "encoder/core/coding.h"
#include "platform/command/text_recoding.h"
#include "platform/core/code_page.h"
#include "tests/support/byte_stream_doubles.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <random>
#include <string>

using testing_support::MemorySink;
using testing_support::MemorySource;

namespace {

// Each line coded whole, its LF or CR LF kept, or made `lineEnd`.
std::string lineByLine(const std::string &text, const std::string &key,
                       std::optional<platform::LineEnd> lineEnd = std::nullopt,
                       encoder::Coding coding = encoder::Coding::Encode)
{
    // Coding with an unbuilt square only lowers the text, so the square has to stand before the
    // first message is coded.
    encoder::BuildAlphabetSquare();
    std::string result;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find('\n', from);
        const bool ended = end != std::string::npos;
        // A last line without LF is still a message; it gets no line end, even when `lineEnd` is
        // set.
        if (!ended)
            end = text.size();
        // A CR belongs to the line end only when it stands right before the LF; any other CR stays
        // in the message and is coded with it. The check `end > from` keeps an empty line from
        // looking at the byte before it, which is the previous line's LF or, at the start, no byte
        // at all.
        const std::size_t messageEnd = ended && end > from && text[end - 1] == '\r' ? end - 1 : end;
        const std::string message = text.substr(from, messageEnd - from);
        result += coding == encoder::Coding::Encode ? encoder::EncodeMessage(message, key)
                                                    : encoder::DecodeMessage(message, key);
        if (ended && lineEnd)
            result += *lineEnd == platform::LineEnd::Lf ? "\n" : "\r\n";
        else if (ended)
            result += text.substr(messageEnd, end - messageEnd) + '\n';
        // After a final LF this equals the text's size and the loop stops, so no empty message is
        // added. After an unended line it is one past the size, which stops the loop too.
        from = end + 1;
    }
    return result;
}

// Runs the whole coder over `text` in reads of `chunk` bytes and returns what reached the sink.
// The result is compared byte for byte with lineByLine, so the text has to be in Windows-1251 and
// the key here has to match the one given there.
std::string coded(const std::string &text, std::size_t chunk, unsigned workers,
                  std::optional<platform::LineEnd> lineEnd = std::nullopt)
{
    encoder::BuildAlphabetSquare();
    MemorySource source(text, chunk);
    MemorySink sink;
    encoder::CodeSettings settings;
    settings.key = "\xEA\xEB\xFE\xF7"; // "ключ"
    settings.encoding = std::nullopt;
    settings.workers = workers;
    settings.lineEnd = lineEnd;
    encoder::codeText(source, sink, settings);
    return sink.bytes();
}

struct BoundaryCase
{
    const char *name;
    // Count of letters put before the CR, and so the CR's offset in the text.
    std::size_t crAt;
    std::size_t chunk;
};

class CrLfAcrossPieces : public testing::TestWithParam<BoundaryCase>
{
};

TEST_P(CrLfAcrossPieces, IsALineEnd)
{
    using platform::LineEnd;
    for (const std::optional<LineEnd> lineEnd :
         {std::optional<LineEnd>(), std::optional(LineEnd::Lf), std::optional(LineEnd::CrLf)}) {
        // In turn: a CR LF, a lone CR inside a line that ends later, a lone CR followed directly
        // by the closing letters, and a CR LF followed by an empty line. The lone ones fail if a
        // CR at the end of a piece is taken for a line end before the next byte is known.
        for (const char *after : {"\n", "x\n", "", "\n\n"}) {
            const std::string text = std::string(GetParam().crAt, '\xE0') + "\r" + after + "\xE1\xE2\r\n";
            EXPECT_EQ(coded(text, GetParam().chunk, 2, lineEnd), lineByLine(text, "\xEA\xEB\xFE\xF7", lineEnd))
                << "then '" << after << "', line ends "
                << (!lineEnd                  ? "as they are"
                    : *lineEnd == LineEnd::Lf ? "LF"
                                              : "CR LF");
        }
    }
}

// The first row puts the CR at offset 65535, the last byte of the first 64 KiB, with its LF
// opening the next. The second puts it at 1310719, the last byte of the fifth read of 256 KiB, so
// the line spans several reads. With reads of one byte, CR and LF always arrive apart.
INSTANTIATE_TEST_SUITE_P(Table, CrLfAcrossPieces,
                         testing::Values(BoundaryCase{"AtTheEndOfAWorkersPiece", (64 << 10) - 1, 1 << 20},
                                         BoundaryCase{"InALongLine", (1 << 20) + (256 << 10) - 1, 256 << 10},
                                         BoundaryCase{"AtEveryByte", 3, 1}),
                         [](const testing::TestParamInfo<BoundaryCase> &row) { return std::string(row.param.name); });

// A byte-order mark is dropped at the start of the text only; at the start of a later block of the pipeline (a
// quarter mebibyte on) it is a character that Windows-1251 lacks.
TEST(CodeText, ByteOrderMarkCountsOnlyAtTheStartOfTheText)
{
    encoder::BuildAlphabetSquare();
    std::string first = "\xEF\xBB\xBF";
    // The mark's 3 bytes, 131070 letters of 2 bytes and the LF make 3 + 262140 + 1 = 262144 bytes,
    // exactly 256 KiB. The second mark then opens the next read; changing the count moves it off
    // that border.
    for (int i = 0; i < 131070; ++i)
        first += "\xD0\xB0"; // "а"
    first += "\n";
    ASSERT_EQ(first.size(), std::size_t(256) << 10);
    MemorySource source(first + "\xEF\xBB\xBF\xD0\xB1\n", first.size());
    MemorySink sink;
    encoder::CodeSettings settings; // UTF-8, no key: every message comes back lowered
    settings.workers = 2;
    const encoder::CodeReport report = encoder::codeText(source, sink, settings);
    // The first mark is gone without being counted, while the second comes out as a question mark
    // and is the one substitution reported.
    EXPECT_TRUE(sink.bytes() == first.substr(3) + "?\xD0\xB1\n");
    EXPECT_EQ(report.substituted, 1u);
}

TEST(CodeText, RandomTextsInRandomReadsAreCodedLineByLine)
{
    std::mt19937 random(71);
    // CR and LF must stay at indexes 0 and 1, since the loop below draws line ends from there and
    // the other bytes from index 2 on. The literal is split before "az" because an `a` right after
    // \xA8 would be read as another hex digit of the escape.
    const std::string bytes = "\r\n \xE0\xE5\xB8\xC0\xFF\xA8"
                              "az";
    for (int round = 0; round < 30; ++round) {
        std::string text(random() % 600000, ' ');
        // About one byte in forty is a CR or an LF, each drawn on its own, so lone CRs, lone LFs,
        // CR LF pairs and empty lines all turn up.
        for (char &c : text)
            c = random() % 40 == 0 ? bytes[random() % 2] : bytes[2 + random() % (bytes.size() - 2)];
        ASSERT_TRUE(coded(text, 1 + random() % 300000, 1 + round % 4) == lineByLine(text, "\xEA\xEB\xFE\xF7"))
            << "round " << round;
    }
}

// A text in a single-byte encoding is coded as its bytes stand, and comes out as converting it to Windows-1251,
// coding it line by line and converting the code back gives, with the characters Windows-1251 lacks counted.
struct SingleByteCase
{
    // Becomes part of the test's name, where a hyphen is not allowed, so it is kept apart from the
    // encoding's own name.
    const char *name;
    const char *encoding;
};

class SingleByteText : public testing::TestWithParam<SingleByteCase>
{
};

TEST_P(SingleByteText, IsCodedAsItsWindows1251Form)
{
    using platform::LineEnd;
    encoder::BuildAlphabetSquare();
    const std::string encoding = *platform::canonicalEncodingName(GetParam().encoding);
    const platform::CodePage &cp1251 = platform::CodePage::windows(1251);
    std::mt19937 random(72);
    const std::string key = "\xEA\xEB\xFE\xF7"; // "ключ"
    for (int round = 0; round < 24; ++round) {
        std::string text(random() % 400000, ' ');
        // Two thirds of the ordinary bytes come from 0xC0 to 0xFF and the rest from the whole byte
        // range, so control bytes and characters missing from Windows-1251 occur as well.
        for (char &c : text)
            c = random() % 30 == 0 ? "\r\n"[random() % 2]
                                   : static_cast<char>(random() % 3 == 0 ? random() : 0xC0 + random() % 64);
        const std::optional<LineEnd> lineEnd =
            std::array<std::optional<LineEnd>, 3>{std::nullopt, LineEnd::Lf, LineEnd::CrLf}[round % 3];
        // Direction alternates while the line end goes round in threes, so the 24 rounds meet each
        // of the six pairings four times. With workers going round in fours, encoding runs with 1
        // or 3 of them and decoding with 2 or 4.
        const encoder::Coding coding = round % 2 ? encoder::Coding::Decode : encoder::Coding::Encode;

        const std::unique_ptr<platform::Recoder> in = platform::recoderToCodePage(encoding, cp1251);
        const std::unique_ptr<platform::Recoder> out = platform::recoderFromCodePage(cp1251, encoding);
        // The expected result converts the whole text at once and codes it afterwards, so it does
        // not depend on how the coder cuts its input into pieces.
        std::string windows1251;
        in->convert(text, windows1251);
        std::string expected;
        out->convert(lineByLine(windows1251, key, lineEnd, coding), expected);

        MemorySource source(text, 1 + random() % 300000);
        MemorySink sink;
        encoder::CodeSettings settings;
        settings.coding = coding;
        settings.key = key;
        settings.encoding = encoding;
        settings.workers = 1 + round % 4;
        settings.lineEnd = lineEnd;
        const encoder::CodeReport report = encoder::codeText(source, sink, settings);
        ASSERT_TRUE(sink.bytes() == expected) << "round " << round;
        // Only losses on the way into Windows-1251 are compared; what `out` could not express in
        // the text's encoding is not part of this count.
        EXPECT_EQ(report.substituted, in->substituted()) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SingleByteText,
                         testing::Values(SingleByteCase{"Koi8R", "koi8-r"}, SingleByteCase{"Cp866", "cp866"},
                                         SingleByteCase{"Koi8U", "KOI8-U"}, SingleByteCase{"Latin1", "latin1"},
                                         SingleByteCase{"MacCyrillic", "x-mac-cyrillic"}),
                         [](const testing::TestParamInfo<SingleByteCase> &row) { return std::string(row.param.name); });

} // namespace
