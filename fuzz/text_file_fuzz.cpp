// Text files: the reading rules on any bytes, and the stored form of any lines, against plain models. Whatever the
// lines, writing them and reading the file back gives them exactly, and the text before the file's first zero byte
// is what older copies wrote; whatever the file, reading it never fails, and a file whose trailer is not used reads
// as the reading rules say.

#include "fuzz/fuzz_check.h"
#include "tests/support/stored_pieces.h"
#include "tovrin/core/stored_text/reading_rules.h"
#include "tovrin/core/stored_text/stored_text_reader.h"
#include "tovrin/core/stored_text/stored_text_writer.h"

#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Pieces = std::vector<std::string>; // a text's pieces between line breaks

// Reading: the text ends at the first zero byte; CR LF, a lone CR and a lone LF each become CR LF.
std::string modelRead(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            text += "\r\n";
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            text += bytes[i];
        }
    }
    return text;
}

// The pieces of the reading rules' text.
Pieces modelPieces(std::string_view bytes)
{
    const std::string text = modelRead(bytes);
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

// What older copies wrote: each piece up to its first zero byte, CR LF between them.
std::string modelOlderFile(const Pieces &pieces)
{
    std::string file;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            file += "\r\n";
        file += pieces[i].substr(0, pieces[i].find('\0'));
    }
    return file;
}

bool holdsBreakOrZero(std::string_view line)
{
    for (const char c : line) {
        if (c == '\0' || c == '\r' || c == '\n')
            return true;
    }
    return false;
}

tovrin::StoredPieces readBack(const std::string &file)
{
    return tovrin::readStoredText(file);
}

std::string storedFile(const Pieces &pieces)
{
    return tovrin::storeText(pieces);
}

void checkReadingRules(const std::string &bytes)
{
    const std::string text = tovrin::textFromFileBytes(bytes);
    if (text != modelRead(bytes))
        fuzz::fail("textFromFileBytes(" + fuzz::quoted(bytes) + ") gave " + fuzz::quoted(text) + ", expected " +
                   fuzz::quoted(modelRead(bytes)));
    // Any file reads without fault, by the reading rules unless it holds a trailer that matches.
    const tovrin::StoredPieces back = readBack(bytes);
    if (back.trailer != tovrin::TrailerState::Used && back.pieces != modelPieces(bytes))
        fuzz::fail("the file " + fuzz::quoted(bytes) + " reads as " + fuzz::quoted(back.pieces) + ", expected " +
                   fuzz::quoted(modelPieces(bytes)));
}

void checkStoredForm(const Pieces &pieces, FuzzedDataProvider &provider)
{
    const std::string file = storedFile(pieces);
    const tovrin::StoredPieces back = readBack(file);
    if (back.pieces != pieces)
        fuzz::fail("the lines " + fuzz::quoted(pieces) + " stored as " + fuzz::quoted(file) + " read back as " +
                   fuzz::quoted(back.pieces));
    const std::size_t zero = file.find('\0');
    bool needed = false;
    for (const std::string &piece : pieces)
        needed = needed || holdsBreakOrZero(piece);
    if ((zero != std::string::npos) != needed)
        fuzz::fail("the lines " + fuzz::quoted(pieces) +
                   (needed ? " have no trailer" : " have a trailer they need not"));
    if (file.substr(0, zero) != modelOlderFile(pieces))
        fuzz::fail("before its zero byte the file of " + fuzz::quoted(pieces) + " is " +
                   fuzz::quoted(file.substr(0, zero)) + ", expected " + fuzz::quoted(modelOlderFile(pieces)));

    // The framed stream, read and split in pieces of the fuzzer's choosing, gives the same lines.
    tovrin::MemoryBytes bytes(file);
    const tovrin::StoredLayout layout = tovrin::examineStoredFile(bytes);
    if (layout.trailer == tovrin::TrailerState::Used) {
        tovrin::FramedText framed(bytes, layout);
        tovrin::FramedLineSplitter splitter;
        std::vector<tovrin::TextSegment> segments;
        Pieces split{""};
        const auto take = [&] {
            for (const tovrin::TextSegment &segment : segments) {
                split.back() += segment.bytes;
                if (segment.endsLine)
                    split.emplace_back();
            }
            segments.clear();
        };
        for (;;) {
            const std::size_t room = provider.ConsumeIntegralInRange<std::size_t>(2, 9);
            std::string piece(room, '#');
            const std::size_t got = framed.read(piece.data(), room);
            if (got > room)
                fuzz::fail("a framed read gave more than it had room for");
            if (got == 0)
                break;
            splitter.split(piece.data(), got, segments);
            take();
        }
        splitter.finish(segments);
        take();
        if (split != pieces)
            fuzz::fail("the framed lines of " + fuzz::quoted(pieces) + " split back as " + fuzz::quoted(split));
    }

    // A changed byte, or a file cut short, is read without fault, and by the reading rules when its trailer is
    // not used.
    if (!file.empty()) {
        std::string changed = file;
        const std::size_t at = provider.ConsumeIntegralInRange<std::size_t>(0, file.size() - 1);
        changed[at] = static_cast<char>(changed[at] ^ provider.ConsumeIntegralInRange<int>(1, 255));
        changed.resize(provider.ConsumeIntegralInRange<std::size_t>(0, changed.size()));
        const tovrin::StoredPieces damaged = readBack(changed);
        if (damaged.trailer != tovrin::TrailerState::Used && damaged.pieces != modelPieces(changed))
            fuzz::fail("the changed file " + fuzz::quoted(changed) + " reads as " + fuzz::quoted(damaged.pieces) +
                       ", not by the reading rules");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    checkReadingRules(std::string(reinterpret_cast<const char *>(data), size));

    // The same bytes cut into a text's lines: a backslash and any other byte end a line, two backslashes stand for
    // one.
    FuzzedDataProvider provider(data, size);
    Pieces pieces;
    while (provider.remaining_bytes() > 0 && pieces.size() < 64)
        pieces.push_back(provider.ConsumeRandomLengthString());
    if (pieces.empty())
        pieces.emplace_back();
    checkStoredForm(pieces, provider);
    return 0;
}
