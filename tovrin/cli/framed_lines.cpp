#include "tovrin/cli/framed_lines.h"

#include "tovrin/core/stored_text/file_line_splitter.h"

#include <cstring>

namespace tovrin {

using line_framing::kEscape;
using line_framing::kPairCode;
using line_framing::kZeroCode;

std::size_t FramedLines::read(char *buffer, std::size_t size)
{
    std::size_t used = 0;
    while (used < size) {
        if (m_segment == m_segments.size()) {
            if (m_ended)
                break;
            // Every segment is framed by now, so their bytes may go with the next read of the source.
            m_segments.clear();
            m_segment = 0;
            m_at = 0;
            if (!m_lines.read(m_segments))
                m_ended = true;
            if (m_ended && m_crHeld) {
                buffer[used++] = '\r'; // the last line's last byte
                m_crHeld = false;
            }
            continue;
        }
        // Each step below writes at most three bytes: a CR, then a line break or an escape.
        if (size - used < 3)
            break;
        const TextSegment &segment = m_segments[m_segment];
        const std::string_view rest = segment.bytes.substr(m_at);
        if (m_crHeld && !rest.empty()) {
            m_crHeld = false;
            if (rest.front() == '\n') {
                buffer[used++] = kEscape;
                buffer[used++] = kPairCode;
                ++m_at;
                continue;
            }
            buffer[used++] = '\r';
        }
        if (rest.empty()) {
            if (segment.endsLine) {
                if (m_crHeld) {
                    buffer[used++] = '\r'; // a CR that ends its line is a byte of it
                    m_crHeld = false;
                }
                buffer[used++] = '\r';
                buffer[used++] = '\n';
            }
            ++m_segment;
            m_at = 0;
            continue;
        }
        const std::size_t found = findZeroOrLineBreak(rest);
        const std::size_t plain = std::min(found == std::string_view::npos ? rest.size() : found, size - used);
        std::memcpy(buffer + used, rest.data(), plain);
        used += plain;
        m_at += plain;
        if (plain != found || size - used < 3)
            continue; // all of it, or out of room
        const char byte = rest[plain];
        ++m_at;
        if (byte == '\0') {
            buffer[used++] = kEscape;
            buffer[used++] = kZeroCode;
        } else if (byte == '\n') {
            buffer[used++] = '\n';
        } else if (m_at < segment.bytes.size()) {
            if (segment.bytes[m_at] == '\n') {
                buffer[used++] = kEscape;
                buffer[used++] = kPairCode;
                ++m_at;
            } else {
                buffer[used++] = '\r';
            }
        } else if (segment.endsLine) {
            buffer[used++] = '\r';
        } else {
            m_crHeld = true; // the next segment of its line tells whether an LF follows
        }
    }
    return used;
}

} // namespace tovrin
