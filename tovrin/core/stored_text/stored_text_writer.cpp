#include "tovrin/core/stored_text/stored_text_writer.h"

#include "tovrin/core/stored_text/file_line_splitter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <zlib.h>
#ifdef VESSIK_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace tovrin {

namespace stored_format {

void appendVarint(std::string &out, std::uint64_t value)
{
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

std::size_t readVarint(std::string_view bytes, std::uint64_t &value)
{
    value = 0;
    for (std::size_t i = 0; i < bytes.size() && i < 10; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (i == 9 && byte > 1)
            return 0; // beyond 64 bits
        value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0)
            return byte == 0 && i > 0 ? 0 : i + 1; // a last byte of 0 would make the form longer than it needs
    }
    return 0;
}

void appendLittleEndian(std::string &out, std::uint64_t value, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t readLittleEndian(std::string_view bytes)
{
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i > 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i - 1]);
    return value;
}

std::uint32_t crc32Of(std::uint32_t crc, std::string_view bytes)
{
#ifdef VESSIK_HAVE_LIBDEFLATE
    // The same CRC as zlib's, a few times faster: every byte a command-line program writes goes through it.
    return libdeflate_crc32(crc, bytes.data(), bytes.size());
#else
    return static_cast<std::uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef *>(bytes.data()), bytes.size()));
#endif
}

std::uint32_t crc32Joined(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength)
{
    // Joining moves the first CRC past the second part's length, and moving it past a + b bytes is moving it
    // past a, then b: where zlib's lengths are narrower than ours (32 bits on Windows), the first CRC is moved
    // in steps, joined with empty parts (CRC 0), and the second part is joined in the last step.
    constexpr std::uint64_t longestStep = static_cast<std::uint64_t>(std::numeric_limits<z_off_t>::max());
    uLong crc = first;
    while (secondLength > longestStep) {
        crc = crc32_combine(crc, 0, static_cast<z_off_t>(longestStep));
        secondLength -= longestStep;
    }
    return static_cast<std::uint32_t>(crc32_combine(crc, second, static_cast<z_off_t>(secondLength)));
}

} // namespace stored_format

namespace {

using namespace stored_format;

// Positions are kept well inside 64 bits, so that a record's first number (twice the distance, and its kind)
// always fits.
void checkPosition(std::uint64_t position)
{
    if (position >= (std::uint64_t(1) << 62))
        throw std::length_error("text too long for its stored form");
}

} // namespace

void StoredTextWriter::addPiece(std::string_view bytes, std::string &out)
{
    if (bytes.empty())
        return;
    if (m_cut) {
        m_part.rests += bytes;
        m_restLength += bytes.size();
        return;
    }
    const auto base = static_cast<std::int64_t>(m_part.textLength);
    if (m_crAt && bytes.front() == '\n')
        addRecord(*m_crAt, kPair);
    m_crAt.reset();

    // Most pieces hold none of the bytes that matter, and go out after a single search.
    const std::size_t first = findZeroOrLineBreak(bytes);
    if (first != std::string_view::npos) {
        m_lineNeedsTrailer = true;
        const void *zero = std::memchr(bytes.data() + first, '\0', bytes.size() - first);
        const std::size_t written =
            zero ? static_cast<std::size_t>(static_cast<const char *>(zero) - bytes.data()) : bytes.size();
        // CR LF pairs inside the written part, found by their LF.
        for (std::size_t at = first; at < written;) {
            const void *lf = std::memchr(bytes.data() + at, '\n', written - at);
            if (!lf)
                break;
            const auto i = static_cast<std::size_t>(static_cast<const char *>(lf) - bytes.data());
            if (i > 0 && bytes[i - 1] == '\r')
                addRecord(base + static_cast<std::int64_t>(i - 1), kPair);
            at = i + 1;
        }
        if (zero) {
            out.append(bytes.data(), written);
            m_part.textLength += written;
            m_part.rests.append(bytes.substr(written + 1));
            m_restLength += bytes.size() - written - 1;
            m_cut = true;
            return;
        }
        if (bytes.back() == '\r')
            m_crAt = base + static_cast<std::int64_t>(bytes.size() - 1);
    }
    out.append(bytes);
    m_part.textLength += bytes.size();
}

void StoredTextWriter::endLine(std::string &out)
{
    closeLine();
    out.append("\r\n", 2);
    m_part.textLength += 2;
}

void StoredTextWriter::addEmptyLines(std::size_t count, std::string &out)
{
    // An empty line adds nothing to the trailer: only its CR LF is written, copied from a run of them.
    static const std::string breaks = [] {
        std::string run;
        for (int i = 0; i < 2048; ++i)
            run += "\r\n";
        return run;
    }();
    m_part.textLength += 2 * count;
    for (std::size_t bytes = 2 * count; bytes > 0;) {
        const std::size_t some = std::min(bytes, breaks.size());
        out.append(breaks, 0, some);
        bytes -= some;
    }
}

void StoredTextWriter::endText()
{
    closeLine();
}

void StoredTextWriter::closeLine()
{
    if (m_cut) {
        // The cut is recorded where the line's written bytes end, which is where its line break (or the text's
        // end) follows; the bytes after it are already among the rests.
        addRecord(static_cast<std::int64_t>(m_part.textLength), kCut);
        appendVarint(m_part.records, m_restLength);
    }
    m_part.linesNeedingTrailer += m_lineNeedsTrailer ? 1 : 0;
    m_lineNeedsTrailer = false;
    m_cut = false;
    m_restLength = 0;
    m_crAt.reset();
}

void StoredTextWriter::addRecord(std::int64_t position, unsigned kind)
{
    if (!m_part.firstPosition) {
        m_part.firstPosition = position;
        m_part.firstKind = kind;
    } else {
        const auto distance = static_cast<std::uint64_t>(position - m_part.lastPosition);
        checkPosition(distance);
        appendVarint(m_part.records, (distance << 1) | kind);
    }
    m_part.lastPosition = position;
}

TrailerPart StoredTextWriter::takePart()
{
    TrailerPart part = std::move(m_part);
    m_part = TrailerPart();
    if (m_crAt)
        *m_crAt -= static_cast<std::int64_t>(part.textLength);
    return part;
}

void TrailerBuilder::add(TrailerPart &&part, std::uint32_t textCrc, std::uint32_t restsCrc)
{
    if (part.firstPosition) {
        const std::uint64_t first = m_textLength + static_cast<std::uint64_t>(*part.firstPosition);
        const std::uint64_t distance = m_lastPosition ? first - *m_lastPosition : first;
        checkPosition(distance);
        std::string code;
        appendVarint(code, (distance << 1) | part.firstKind);
        m_records.append(code);
        m_records.append(part.records);
        m_recordsCrc = crc32Of(crc32Of(m_recordsCrc, code), part.records);
        m_lastPosition = m_textLength + static_cast<std::uint64_t>(part.lastPosition);
    }
    if (!part.rests.empty()) {
        m_restsCrc = crc32Joined(m_restsCrc, restsCrc, part.rests.size());
        m_rests.append(std::move(part.rests));
    }
    m_textCrc = crc32Joined(m_textCrc, textCrc, part.textLength);
    m_textLength += part.textLength;
    m_linesNeedingTrailer += part.linesNeedingTrailer;
}

void TrailerBuilder::finish(const std::function<void(std::string_view)> &sink)
{
    if (!needed())
        return;
    std::string head(1, '\0');
    head += kSignature;
    const std::uint64_t recordsLength = m_records.size();
    const std::uint64_t trailerLength = kHeaderSize + recordsLength + m_rests.size() + kFooterSize;
    std::string footer;
    appendLittleEndian(footer, trailerLength, 8);
    appendLittleEndian(footer, recordsLength, 8);

    std::uint32_t crc = crc32Of(m_textCrc, head);
    crc = crc32Joined(crc, m_recordsCrc, recordsLength);
    crc = crc32Joined(crc, m_restsCrc, m_rests.size());
    crc = crc32Of(crc, footer);
    appendLittleEndian(footer, crc, 4);
    footer += kSignature;

    sink(head);
    m_records.readBack(sink);
    m_rests.readBack(sink);
    sink(footer);
}

void StoredFileStream::addPiece(std::string_view piece)
{
    if (!m_first)
        m_writer.endLine(m_buffer);
    m_first = false;
    m_writer.addPiece(piece, m_buffer);
    if (m_buffer.size() >= (std::size_t(1) << 20))
        flush();
}

void StoredFileStream::flush()
{
    m_textCrc = crc32Of(m_textCrc, m_buffer);
    m_sink(m_buffer);
    m_buffer.clear();
}

void StoredFileStream::finish()
{
    m_writer.endText();
    flush();
    TrailerPart part = m_writer.takePart();
    m_linesNeedingTrailer = part.linesNeedingTrailer;
    if (part.linesNeedingTrailer == 0)
        return;
    // Only a text that needs the trailer pays for its checksum's use.
    MemoryStore records;
    MemoryStore rests;
    TrailerBuilder trailer(records, rests);
    trailer.add(std::move(part), m_textCrc);
    trailer.finish(m_sink);
}

} // namespace tovrin
