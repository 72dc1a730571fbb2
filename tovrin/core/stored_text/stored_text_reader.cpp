#include "tovrin/core/stored_text/stored_text_reader.h"

#include "tovrin/core/stored_text/stored_text_writer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

namespace tovrin {

namespace {

using namespace stored_format;
using line_framing::kEscape;
using line_framing::kPairCode;
using line_framing::kZeroCode;

constexpr std::size_t kPieceSize = std::size_t(256) << 10;
// The trailer's check reads on several threads while the text may be read beside it: smaller pieces keep the
// memory of both within bounds.
constexpr std::size_t kCheckPiece = std::size_t(64) << 10;
constexpr std::size_t kRecordsPiece = std::size_t(64) << 10;

// What makes an examined trailer not match.
struct Mismatch
{
};

// Reads `size` bytes at `offset`; false when the file ends before them.
bool readFully(StoredBytes &file, std::uint64_t offset, char *buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const std::size_t got = file.readAt(offset + done, buffer + done, size - done);
        if (got == 0)
            return false;
        done += got;
    }
    return true;
}

std::uint64_t recordsStart(const StoredLayout &layout)
{
    return layout.textLength + 1 + kHeaderSize;
}

} // namespace

std::size_t MemoryBytes::readAt(std::uint64_t offset, char *buffer, std::size_t size)
{
    if (offset >= m_bytes.size())
        return 0;
    const std::size_t count = std::min<std::uint64_t>(size, m_bytes.size() - offset);
    std::memcpy(buffer, m_bytes.data() + offset, count);
    return count;
}

// A trailer's records, read in order from their place. While the trailer is examined, anything that does not fit
// is a mismatch and the records' CRC-32 is summed up; later it means the file was changed.
class FramedText::Records
{
public:
    struct Record
    {
        std::uint64_t position;
        unsigned kind;
        std::uint64_t restLength;
    };

    Records(StoredBytes &file, const StoredLayout &layout, bool examining)
        : m_file(file), m_textLength(layout.textLength), m_examining(examining),
          m_end(recordsStart(layout) + layout.recordsLength), m_bufferAt(recordsStart(layout))
    {
        advance();
    }

    const std::optional<Record> &next() const { return m_next; }
    // Every record has been read, to the records' end.
    bool ended() const { return !m_next && m_bufferAt + m_used == m_end; }
    std::uint32_t crc() const { return m_crc; }

    void advance()
    {
        fill(1);
        if (m_used == m_buffer.size()) {
            m_next.reset();
            return;
        }
        const std::uint64_t code = number();
        const std::uint64_t distance = code >> 1;
        Record record{distance, static_cast<unsigned>(code & 1), 0};
        if (m_next) {
            // Records come in the order of their places, each after the CR LF or line end of the one before.
            if (distance < 2 || distance > m_textLength - m_next->position)
                fail();
            record.position = m_next->position + distance;
        }
        if (record.position > m_textLength)
            fail();
        if (record.kind == kCut)
            record.restLength = number();
        m_next = record;
    }

    [[noreturn]] void fail() const
    {
        if (m_examining)
            throw Mismatch();
        throw StoredFileChanged();
    }

private:
    // Makes at least `bytes` bytes of the records (or all that are left) ready to read.
    void fill(std::size_t bytes)
    {
        if (m_buffer.size() - m_used >= bytes)
            return;
        m_buffer.erase(0, m_used);
        m_bufferAt += m_used;
        m_used = 0;
        const std::uint64_t end = m_bufferAt + m_buffer.size();
        const auto more = static_cast<std::size_t>(std::min<std::uint64_t>(kRecordsPiece, m_end - end));
        if (more == 0)
            return;
        const std::size_t old = m_buffer.size();
        m_buffer.resize(old + more);
        if (!readFully(m_file, end, m_buffer.data() + old, more))
            fail();
        if (m_examining)
            m_crc = crc32Of(m_crc, std::string_view(m_buffer.data() + old, more));
    }

    std::uint64_t number()
    {
        fill(10);
        std::uint64_t value = 0;
        const std::size_t used = readVarint(std::string_view(m_buffer).substr(m_used), value);
        if (used == 0)
            fail();
        m_used += used;
        return value;
    }

    StoredBytes &m_file;
    const std::uint64_t m_textLength;
    const bool m_examining;
    const std::uint64_t m_end;
    std::string m_buffer;
    std::uint64_t m_bufferAt; // where the buffer starts in the file
    std::size_t m_used = 0;
    std::optional<Record> m_next;
    std::uint32_t m_crc = 0;
};

namespace {

struct TextCheck
{
    std::uint32_t crc = 0;
    bool zero = false;
};

// The CRC-32 of the text's bytes from `from` to `to`, whether a zero byte is among them, and whether every record
// placed among them names a CR LF: a pair is one, and a cut is followed by its line's break. Throws Mismatch for a
// file that ends before them or records that do not fit.
TextCheck checkText(StoredBytes &file, const StoredLayout &layout, std::uint64_t from, std::uint64_t to)
{
    TextCheck check;
    FramedText::Records records(file, layout, true);
    while (records.next() && records.next()->position < from)
        records.advance();
    // Each piece is read with the byte after it, the LF of a CR it may end with.
    std::string piece(kCheckPiece + 1, '\0');
    for (std::uint64_t at = from; at < to && !check.zero;) {
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(kCheckPiece, to - at));
        const std::size_t withNext = size + (at + size < layout.textLength ? 1 : 0);
        if (!readFully(file, at, piece.data(), withNext))
            throw Mismatch();
        const std::string_view bytes(piece.data(), size);
        check.crc = crc32Of(check.crc, bytes);
        check.zero = std::memchr(bytes.data(), '\0', bytes.size()) != nullptr;
        // A record at the text's very end has no CR LF to name; the caller sees to it.
        while (records.next() && records.next()->position < at + size &&
               records.next()->position + 1 < layout.textLength) {
            const auto i = static_cast<std::size_t>(records.next()->position - at);
            if (piece[i] != '\r' || piece[i + 1] != '\n')
                throw Mismatch();
            records.advance();
        }
        at += size;
    }
    return check;
}

// Where the text is cut for its check on several threads: a text of a few pieces is checked in one.
std::vector<std::uint64_t> textRanges(std::uint64_t textLength)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::uint64_t ranges =
        std::clamp<std::uint64_t>(textLength / (std::uint64_t(16) << 20), 1, std::min(cores, 4u));
    std::vector<std::uint64_t> bounds;
    for (std::uint64_t i = 0; i <= ranges; ++i)
        bounds.push_back(textLength / ranges * i);
    bounds.back() = textLength;
    return bounds;
}

// Checks a trailer against the text before it without reading its lines, and gives whether the CRC-32 of
// everything is the footer's: the text holds no zero byte, every record names a CR LF of the text (a cut may also
// name the text's end), and the cuts' bytes fill their place exactly. Throws Mismatch.
bool trailerMatches(StoredBytes &file, const StoredLayout &layout, std::uint32_t expectedCrc)
{
    FramedText::Records records(file, layout, true);
    const std::uint64_t restsStart = recordsStart(layout) + layout.recordsLength;
    const std::uint64_t restsEnd = file.size() - kFooterSize;
    if (restsEnd < restsStart)
        records.fail();
    std::uint64_t restBytes = 0;
    const auto take = [&] {
        if (records.next()->restLength > restsEnd - restsStart - restBytes)
            records.fail();
        restBytes += records.next()->restLength;
        records.advance();
    };

    // The text is most of the file and this check comes before any of it is used: it is looked at on several
    // threads at once, each for a stretch of the text, while this one goes through the records as a whole.
    const std::vector<std::uint64_t> bounds = textRanges(layout.textLength);
    std::vector<std::future<TextCheck>> checks;
    for (std::size_t i = 0; bounds.size() > 2 && i + 1 < bounds.size(); ++i) {
        try {
            checks.push_back(
                std::async(std::launch::async, checkText, std::ref(file), std::cref(layout), bounds[i], bounds[i + 1]));
        } catch (const std::system_error &) {
            checks.clear();
            break;
        }
    }
    std::vector<TextCheck> texts;
    if (checks.empty())
        texts.push_back(checkText(file, layout, 0, layout.textLength)); // where no thread could be had
    bool recordsFit = true;
    try {
        while (records.next() && records.next()->position + 1 < layout.textLength)
            take();
    } catch (const Mismatch &) {
        recordsFit = false;
    }
    // Every thread has ended before anything here is given up: they read the file.
    bool textFits = true;
    for (std::future<TextCheck> &check : checks) {
        try {
            texts.push_back(check.get());
        } catch (const Mismatch &) {
            textFits = false;
        }
    }
    if (!recordsFit || !textFits)
        records.fail();
    std::uint32_t textCrc = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].zero)
            records.fail();
        const std::uint64_t length = checks.empty() ? layout.textLength : bounds[i + 1] - bounds[i];
        textCrc = i == 0 ? texts[i].crc : crc32Joined(textCrc, texts[i].crc, length);
    }
    if (records.next() && records.next()->position == layout.textLength && records.next()->kind == kCut)
        take();
    if (!records.ended() || restBytes != restsEnd - restsStart)
        records.fail();
    std::uint32_t restsCrc = 0;
    std::string piece(kCheckPiece, '\0');
    for (std::uint64_t at = restsStart; at < restsEnd;) {
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(kCheckPiece, restsEnd - at));
        if (!readFully(file, at, piece.data(), size))
            records.fail();
        restsCrc = crc32Of(restsCrc, std::string_view(piece.data(), size));
        at += size;
    }

    std::string head(1, '\0');
    head += kSignature;
    std::string lengths;
    appendLittleEndian(lengths, file.size() - 1 - layout.textLength, 8);
    appendLittleEndian(lengths, layout.recordsLength, 8);
    std::uint32_t crc = crc32Of(textCrc, head);
    crc = crc32Joined(crc, records.crc(), layout.recordsLength);
    crc = crc32Joined(crc, restsCrc, restsEnd - restsStart);
    crc = crc32Of(crc, lengths);
    return crc == expectedCrc;
}

} // namespace

StoredLayout examineStoredFile(StoredBytes &file)
{
    StoredLayout layout = trailerFrame(file);
    if (layout.trailer == TrailerState::Used && !trailerConfirmed(file, layout))
        layout = StoredLayout{TrailerState::Mismatch};
    return layout;
}

StoredLayout trailerFrame(StoredBytes &file)
{
    const std::uint64_t size = file.size();
    if (size < 1 + kHeaderSize + kFooterSize)
        return {};
    std::string footer(kFooterSize, '\0');
    if (!readFully(file, size - kFooterSize, footer.data(), footer.size()))
        return {}; // shorter than it said it was
    const std::string_view signature = std::string_view(footer).substr(kFooterSize - kSignature.size());
    if (signature != kSignature) {
        // The same signature with another version is a trailer this program cannot read.
        return {signature.substr(0, 3) == kSignature.substr(0, 3) ? TrailerState::Mismatch : TrailerState::None};
    }
    const StoredLayout mismatch{TrailerState::Mismatch};
    const std::uint64_t trailerLength = readLittleEndian(std::string_view(footer).substr(0, 8));
    const std::uint64_t recordsLength = readLittleEndian(std::string_view(footer).substr(8, 8));
    const auto crc = static_cast<std::uint32_t>(readLittleEndian(std::string_view(footer).substr(16, 4)));
    if (trailerLength < kHeaderSize + kFooterSize || trailerLength > size - 1 ||
        recordsLength > trailerLength - kHeaderSize - kFooterSize)
        return mismatch;
    const StoredLayout layout{TrailerState::Used, size - 1 - trailerLength, recordsLength, crc};
    std::string head(1 + kHeaderSize, '\0');
    if (!readFully(file, layout.textLength, head.data(), head.size()) || head[0] != '\0' ||
        std::string_view(head).substr(1) != kSignature)
        return mismatch;
    return layout;
}

bool trailerConfirmed(StoredBytes &file, const StoredLayout &layout)
{
    try {
        return trailerMatches(file, layout, layout.crc);
    } catch (const Mismatch &) {
        return false;
    }
}

TrailerState trailerAfterZero(StoredBytes &file, std::uint64_t zeroAt)
{
    std::string start(kSignature.size() - 1, '\0');
    const std::size_t got = file.readAt(zeroAt + 1, start.data(), start.size());
    return got == start.size() && start == kSignature.substr(0, start.size()) ? TrailerState::Mismatch
                                                                              : TrailerState::None;
}

FramedText::FramedText(StoredBytes &file, const StoredLayout &layout)
    : m_file(file), m_records(std::make_unique<Records>(file, layout, false)), m_textLength(layout.textLength),
      m_restsAt(recordsStart(layout) + layout.recordsLength), m_restsEnd(file.size() - kFooterSize)
{
}

FramedText::~FramedText() = default;

std::size_t FramedText::read(char *buffer, std::size_t size)
{
    std::size_t used = 0;
    while (used < size) {
        if (m_restLeft > 0) {
            const std::size_t framed = frameRest(buffer + used, size - used);
            if (framed == 0)
                break; // no room for an escape
            used += framed;
            continue;
        }
        const std::optional<Records::Record> &next = m_records->next();
        const std::uint64_t until = next ? next->position : m_textLength;
        if (until < m_textAt)
            m_records->fail();
        if (m_textAt < until) {
            // The text between two records is framed as it is.
            if (m_textAt >= m_textBufferAt + m_text.size()) {
                const auto more =
                    static_cast<std::size_t>(std::min<std::uint64_t>(kPieceSize, m_textLength - m_textAt));
                m_text.resize(more);
                if (!readFully(m_file, m_textAt, m_text.data(), more))
                    m_records->fail();
                m_textBufferAt = m_textAt;
            }
            const auto count = static_cast<std::size_t>(
                std::min({until - m_textAt, std::uint64_t(size - used), m_textBufferAt + m_text.size() - m_textAt}));
            std::memcpy(buffer + used, m_text.data() + (m_textAt - m_textBufferAt), count);
            m_textAt += count;
            used += count;
            continue;
        }
        if (!next)
            break; // the text's end
        if (size - used < 2)
            break;
        buffer[used++] = kEscape;
        if (next->kind == kPair) {
            buffer[used++] = kPairCode;
            m_textAt += 2;
        } else {
            // The line goes on after its zero byte with the bytes of its cut; its line break follows in the text.
            buffer[used++] = kZeroCode;
            m_restLeft = next->restLength;
        }
        m_records->advance();
    }
    // At the text's end every record and every byte after a cut has been used.
    if (used == 0 && size >= 2 && (m_records->next() || m_restsUsed != m_rests.size() || m_restsAt != m_restsEnd))
        m_records->fail();
    return used;
}

std::size_t FramedText::frameRest(char *out, std::size_t room)
{
    std::size_t used = 0;
    while (m_restLeft > 0 && used < room) {
        // A CR needs the byte after it in hand, to tell whether an LF follows.
        const std::size_t inHand = m_rests.size() - m_restsUsed;
        if (inHand < std::min<std::uint64_t>(m_restLeft, 2)) {
            m_rests.erase(0, m_restsUsed);
            m_restsUsed = 0;
            const auto more = static_cast<std::size_t>(std::min<std::uint64_t>(kPieceSize, m_restsEnd - m_restsAt));
            if (inHand + more < std::min<std::uint64_t>(m_restLeft, 2))
                m_records->fail(); // a cut with more bytes than are left
            const std::size_t old = m_rests.size();
            m_rests.resize(old + more);
            if (!readFully(m_file, m_restsAt, m_rests.data() + old, more))
                m_records->fail();
            m_restsAt += more;
        }
        const auto available =
            static_cast<std::size_t>(std::min<std::uint64_t>(m_restLeft, m_rests.size() - m_restsUsed));
        const std::string_view bytes(m_rests.data() + m_restsUsed, available);
        const std::size_t found = findZeroOrLineBreak(bytes);
        const std::size_t plain = std::min(found == std::string_view::npos ? bytes.size() : found, room - used);
        std::memcpy(out + used, bytes.data(), plain);
        used += plain;
        m_restsUsed += plain;
        m_restLeft -= plain;
        if (plain < bytes.size() && plain == found && used < room) {
            const char byte = bytes[plain];
            const bool pair = byte == '\r' && plain + 1 < bytes.size() && bytes[plain + 1] == '\n';
            if (byte == '\0' || pair) {
                if (room - used < 2)
                    break;
                out[used++] = kEscape;
                out[used++] = pair ? kPairCode : kZeroCode;
                m_restsUsed += pair ? 2 : 1;
                m_restLeft -= pair ? 2 : 1;
            } else if (byte == '\n' || plain + 1 < bytes.size() || m_restLeft == 1) {
                // A lone LF, or a CR that no LF of its line follows, is itself.
                out[used++] = byte;
                ++m_restsUsed;
                --m_restLeft;
            } else {
                continue; // a CR whose next byte is not in hand yet
            }
        }
    }
    return used;
}

void FramedLineSplitter::push(std::vector<TextSegment> &segments, std::string_view bytes, bool endsLine)
{
    if (bytes.empty() && !endsLine)
        return;
    segments.push_back({bytes, !m_inLine, endsLine});
    m_inLine = !endsLine;
}

void FramedLineSplitter::split(char *bytes, std::size_t size, std::vector<TextSegment> &segments)
{
    if (size == 0)
        return;
    std::size_t read = 0;
    std::size_t written = 0;
    if (m_crLast) {
        m_crLast = false;
        if (bytes[0] == '\n') {
            push(segments, {}, true);
            read = 1;
        } else {
            m_held[0] = '\r';
            push(segments, std::string_view(m_held, 1), false);
        }
    } else if (m_escapeLast) {
        m_escapeLast = false;
        read = 1;
        if (bytes[0] == kPairCode) {
            m_held[0] = '\r';
            m_held[1] = '\n';
            push(segments, std::string_view(m_held, 2), false);
        } else {
            bytes[0] = '\0'; // in its code's place
            written = 1;
        }
    }
    std::size_t start = 0; // of the segment being gathered
    while (read < size) {
        const std::size_t found = findZeroOrLineBreak(std::string_view(bytes + read, size - read));
        const std::size_t plain = found == std::string_view::npos ? size - read : found;
        if (written != read)
            std::memmove(bytes + written, bytes + read, plain);
        written += plain;
        read += plain;
        if (read == size)
            break;
        const char byte = bytes[read];
        if (byte == '\n') {
            bytes[written++] = '\n'; // a lone LF
            ++read;
        } else if (byte == '\r') {
            if (read + 1 == size) {
                m_crLast = true;
                ++read;
            } else if (bytes[read + 1] == '\n') {
                push(segments, std::string_view(bytes + start, written - start), true);
                // The next line starts where it lies: only the bytes of one segment need to be together.
                read += 2;
                written = read;
                start = written;
            } else {
                bytes[written++] = '\r'; // a lone CR
                ++read;
            }
        } else if (read + 1 == size) {
            m_escapeLast = true;
            ++read;
        } else {
            if (bytes[read + 1] == kPairCode) {
                bytes[written++] = '\r';
                bytes[written++] = '\n';
            } else {
                bytes[written++] = '\0';
            }
            read += 2;
        }
    }
    push(segments, std::string_view(bytes + start, written - start), false);
}

bool FramedLineSplitter::finish(std::vector<TextSegment> &segments)
{
    // A CR at the very end is a byte of the last line.
    if (m_crLast) {
        m_held[0] = '\r';
        push(segments, std::string_view(m_held, 1), false);
    }
    const bool open = m_inLine;
    m_inLine = false;
    m_crLast = false;
    m_escapeLast = false;
    return open;
}

StoredTextReader::StoredTextReader(StoredBytes &file, const StoredLayout &layout)
    : m_file(file), m_buffer(kPieceSize, '\0')
{
    if (layout.trailer == TrailerState::Used)
        m_framed.emplace(file, layout);
}

bool StoredTextReader::read(std::vector<TextSegment> &segments)
{
    while (!m_ended) {
        const std::size_t before = segments.size();
        if (m_framed) {
            const std::size_t got = m_framed->read(m_buffer.data(), m_buffer.size());
            if (got == 0) {
                m_ended = true;
                m_framedSplitter.finish(segments);
                return segments.size() > before;
            }
            m_framedSplitter.split(m_buffer.data(), got, segments);
        } else {
            const std::size_t got = m_file.readAt(m_offset, m_buffer.data(), m_buffer.size());
            if (got == 0) {
                m_ended = true;
                m_splitter.finish();
                return false;
            }
            const std::string_view piece(m_buffer.data(), got);
            m_splitter.split(piece, segments);
            if (m_splitter.textEnded()) {
                m_zeroAt = m_offset + piece.find('\0');
                m_ended = true;
                m_splitter.finish();
            }
            m_offset += got;
        }
        if (segments.size() > before)
            return true;
    }
    return false;
}

} // namespace tovrin
