#include "stored_text_reader.h"

#include "stored_text.h"

#include <algorithm>
#include <cstring>

namespace tovrin {

namespace {

using namespace stored_format;

constexpr std::size_t kPieceSize = std::size_t(256) << 10;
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

} // namespace

std::size_t MemoryBytes::readAt(std::uint64_t offset, char *buffer, std::size_t size)
{
    if (offset >= m_bytes.size())
        return 0;
    const std::size_t count = std::min<std::uint64_t>(size, m_bytes.size() - offset);
    std::memcpy(buffer, m_bytes.data() + offset, count);
    return count;
}

// Gives the lines of a text whose trailer is used: the text before the zero byte read from the start, the records
// and the bytes after the cuts each read in order from their own place. While the trailer is examined it also
// checks every record against that text and sums up the CRC-32 of the whole file.
class StoredTextReader::TrailerDecoder
{
public:
    TrailerDecoder(StoredBytes &file, const StoredLayout &layout, bool examining)
        : m_file(file), m_textLength(layout.textLength), m_examining(examining), m_text(kPieceSize, '\0'),
          m_recordsEnd(recordsStart() + layout.recordsLength), m_recordsBufferAt(recordsStart()),
          m_restsAt(m_recordsEnd), m_restsEnd(file.size() - kFooterSize)
    {
        if (m_restsEnd < m_restsAt)
            fail();
        nextRecord();
    }

    bool read(std::vector<TextSegment> &segments)
    {
        if (m_restLeft > 0) {
            readRest(segments);
            return true;
        }
        if (m_done)
            return false;
        for (;;) {
            if (m_scan == m_textUsed) {
                if (m_segmentStart < m_textUsed)
                    emit(segments, textBytes(m_segmentStart, m_textUsed), false);
                m_segmentStart = m_scan;
                if (m_textAt + m_textUsed == m_textLength) {
                    endOfText(segments);
                    return true;
                }
                // The segments point into the piece that the next one replaces.
                if (!segments.empty())
                    return true;
                readText();
            }
            if (scan(segments))
                return true;
        }
    }

    // After the whole file has been read while examining it: whether its CRC-32 is the one the footer gives.
    bool crcMatches(std::uint32_t expected) const
    {
        std::string head(1, '\0');
        head += kSignature;
        std::string lengths;
        appendLittleEndian(lengths, kHeaderSize + (m_recordsEnd - recordsStart()) + (m_restsEnd - restsStart()) +
                                        kFooterSize,
                           8);
        appendLittleEndian(lengths, m_recordsEnd - recordsStart(), 8);
        std::uint32_t crc = crc32Of(m_textCrc, head);
        crc = crc32Joined(crc, m_recordsCrc, m_recordsEnd - recordsStart());
        crc = crc32Joined(crc, m_restsCrc, m_restsEnd - restsStart());
        crc = crc32Of(crc, lengths);
        return crc == expected;
    }

private:
    struct Record
    {
        std::uint64_t position;
        unsigned kind;
        std::uint64_t restLength;
    };

    [[noreturn]] void fail() const
    {
        if (m_examining)
            throw Mismatch();
        throw StoredFileChanged();
    }

    std::uint64_t recordsStart() const { return m_textLength + 1 + kHeaderSize; }
    std::uint64_t restsStart() const { return m_recordsEnd; }

    std::string_view textBytes(std::size_t from, std::size_t to) const
    {
        return std::string_view(m_text.data() + from, to - from);
    }

    void emit(std::vector<TextSegment> &segments, std::string_view bytes, bool endsLine)
    {
        if (bytes.empty() && !endsLine)
            return;
        segments.push_back({bytes, !m_lineStarted, endsLine});
        m_lineStarted = !endsLine;
    }

    void readText()
    {
        const std::uint64_t at = m_textAt + m_textUsed;
        std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(kPieceSize, m_textLength - at));
        if (!readFully(m_file, at, m_text.data(), size))
            fail();
        // A CR at the end of a piece waits for the next one, where an LF may join it.
        if (size > 1 && m_text[size - 1] == '\r' && at + size < m_textLength)
            --size;
        if (m_examining)
            m_textCrc = crc32Of(m_textCrc, std::string_view(m_text.data(), size));
        m_textAt = at;
        m_textUsed = size;
        m_scan = 0;
        m_segmentStart = 0;
    }

    // Goes through the piece of text to its end or to a cut; true when a cut's bytes are to be read next.
    bool scan(std::vector<TextSegment> &segments)
    {
        while (m_scan < m_textUsed) {
            const std::size_t found = findZeroOrLineBreak(textBytes(m_scan, m_textUsed));
            if (found == std::string_view::npos) {
                m_scan = m_textUsed;
                break;
            }
            const std::size_t i = m_scan + found;
            const char byte = m_text[i];
            if (byte == '\0')
                fail();
            // A lone CR or LF is a byte of its line: only CR LF ever ended a line here.
            if (byte == '\n' || i + 1 == m_textUsed || m_text[i + 1] != '\n') {
                m_scan = i + 1;
                continue;
            }
            const std::uint64_t position = m_textAt + i;
            if (m_next && m_next->position < position)
                fail(); // a record that names no CR LF
            m_scan = i + 2;
            if (m_next && m_next->position == position) {
                const Record record = *m_next;
                nextRecord();
                if (record.kind == kPair)
                    continue;
                emit(segments, textBytes(m_segmentStart, i), false);
                m_segmentStart = m_scan;
                startRest(segments, record.restLength, true);
                if (m_restLeft > 0)
                    return true;
                continue;
            }
            emit(segments, textBytes(m_segmentStart, i), true);
            m_segmentStart = m_scan;
        }
        return false;
    }

    void endOfText(std::vector<TextSegment> &segments)
    {
        m_done = true;
        if (m_next && m_next->position == m_textLength && m_next->kind == kCut) {
            const Record record = *m_next;
            nextRecord();
            startRest(segments, record.restLength, false);
        }
        if (m_next)
            fail();
        if (m_restLeft == 0)
            checkEnd();
    }

    void startRest(std::vector<TextSegment> &segments, std::uint64_t length, bool endsLine)
    {
        static constexpr char zero = '\0';
        m_restLeft = length;
        m_restEndsLine = endsLine;
        emit(segments, std::string_view(&zero, 1), length == 0 && endsLine);
    }

    void readRest(std::vector<TextSegment> &segments)
    {
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(m_restLeft, kPieceSize));
        if (m_restsAt + size > m_restsEnd)
            fail();
        m_rest.resize(size);
        if (!readFully(m_file, m_restsAt, m_rest.data(), size))
            fail();
        if (m_examining)
            m_restsCrc = crc32Of(m_restsCrc, m_rest);
        m_restsAt += size;
        m_restLeft -= size;
        emit(segments, m_rest, m_restLeft == 0 && m_restEndsLine);
        if (m_restLeft == 0 && m_done)
            checkEnd();
    }

    void checkEnd() const
    {
        if (m_restsAt != m_restsEnd || recordPlace() != m_recordsEnd)
            fail();
    }

    std::uint64_t recordPlace() const { return m_recordsBufferAt + m_recordUsed; }

    // Makes at least `bytes` bytes of the records area (or all that is left) ready to read.
    void fillRecords(std::size_t bytes)
    {
        if (m_records.size() - m_recordUsed >= bytes)
            return;
        m_records.erase(0, m_recordUsed);
        m_recordsBufferAt += m_recordUsed;
        m_recordUsed = 0;
        const std::uint64_t end = m_recordsBufferAt + m_records.size();
        const std::size_t more = static_cast<std::size_t>(std::min<std::uint64_t>(kRecordsPiece, m_recordsEnd - end));
        if (more == 0)
            return;
        const std::size_t old = m_records.size();
        m_records.resize(old + more);
        if (!readFully(m_file, end, m_records.data() + old, more))
            fail();
        if (m_examining)
            m_recordsCrc = crc32Of(m_recordsCrc, std::string_view(m_records.data() + old, more));
    }

    std::uint64_t readRecordNumber()
    {
        fillRecords(10);
        std::uint64_t value = 0;
        const std::size_t used =
            readVarint(std::string_view(m_records.data() + m_recordUsed, m_records.size() - m_recordUsed), value);
        if (used == 0)
            fail();
        m_recordUsed += used;
        return value;
    }

    void nextRecord()
    {
        fillRecords(1);
        if (m_recordUsed == m_records.size()) {
            m_next.reset();
            return;
        }
        const std::uint64_t code = readRecordNumber();
        const std::uint64_t distance = code >> 1;
        Record record{distance, static_cast<unsigned>(code & 1), 0};
        if (m_hadRecord) {
            // Records come in the order of their places, each after the CR LF or line end of the one before.
            if (distance < 2 || distance > m_textLength - m_lastPosition)
                fail();
            record.position = m_lastPosition + distance;
        }
        if (record.position > m_textLength)
            fail();
        if (record.kind == kCut)
            record.restLength = readRecordNumber();
        m_lastPosition = record.position;
        m_hadRecord = true;
        m_next = record;
    }

    StoredBytes &m_file;
    const std::uint64_t m_textLength;
    const bool m_examining;

    // The text before the zero byte, a piece at a time.
    std::string m_text;
    std::uint64_t m_textAt = 0;
    std::size_t m_textUsed = 0;
    std::size_t m_scan = 0;
    std::size_t m_segmentStart = 0;
    bool m_lineStarted = false;
    bool m_done = false;

    // The records.
    std::uint64_t m_recordsEnd;
    std::string m_records;
    std::uint64_t m_recordsBufferAt; // where m_records starts
    std::size_t m_recordUsed = 0;
    std::optional<Record> m_next;
    std::uint64_t m_lastPosition = 0;
    bool m_hadRecord = false;

    // The bytes after the cuts.
    std::uint64_t m_restsAt;
    std::uint64_t m_restsEnd;
    std::string m_rest;
    std::uint64_t m_restLeft = 0;
    bool m_restEndsLine = false;

    std::uint32_t m_textCrc = 0;
    std::uint32_t m_recordsCrc = 0;
    std::uint32_t m_restsCrc = 0;
};

StoredLayout examineStoredFile(StoredBytes &file)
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
    const StoredLayout layout{TrailerState::Used, size - 1 - trailerLength, recordsLength};
    try {
        std::string head(1 + kHeaderSize, '\0');
        if (!readFully(file, layout.textLength, head.data(), head.size()) || head[0] != '\0' || std::string_view(head).substr(1) != kSignature)
            return mismatch;
        StoredTextReader::TrailerDecoder decoder(file, layout, true);
        std::vector<TextSegment> segments;
        while (decoder.read(segments))
            segments.clear();
        if (!decoder.crcMatches(crc))
            return mismatch;
    } catch (const Mismatch &) {
        return mismatch;
    }
    return layout;
}

TrailerState trailerAfterZero(StoredBytes &file, std::uint64_t zeroAt)
{
    std::string start(kSignature.size() - 1, '\0');
    const std::size_t got = file.readAt(zeroAt + 1, start.data(), start.size());
    return got == start.size() && start == kSignature.substr(0, start.size()) ? TrailerState::Mismatch
                                                                               : TrailerState::None;
}

StoredTextReader::StoredTextReader(StoredBytes &file, const StoredLayout &layout) : m_file(file)
{
    if (layout.trailer == TrailerState::Used)
        m_decoder = std::make_unique<TrailerDecoder>(file, layout, false);
    else
        m_buffer.resize(kPieceSize);
}

StoredTextReader::~StoredTextReader() = default;

bool StoredTextReader::read(std::vector<TextSegment> &segments)
{
    return m_decoder ? m_decoder->read(segments) : readByTheRules(segments);
}

bool StoredTextReader::readByTheRules(std::vector<TextSegment> &segments)
{
    while (!m_ended) {
        const std::size_t got = m_file.readAt(m_offset, m_buffer.data(), m_buffer.size());
        if (got == 0) {
            m_ended = true;
            m_splitter.finish();
            return false;
        }
        const std::string_view piece(m_buffer.data(), got);
        const std::size_t before = segments.size();
        m_splitter.split(piece, segments);
        if (m_splitter.textEnded()) {
            m_zeroAt = m_offset + piece.find('\0');
            m_ended = true;
            m_splitter.finish();
        }
        m_offset += got;
        if (segments.size() > before)
            return true;
    }
    return false;
}

} // namespace tovrin
