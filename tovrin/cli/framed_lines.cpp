#include "framed_lines.h"

#include "file_lines.h"

#include <cstring>

namespace tovrin {

namespace {

char unescaped(char code)
{
    return code == framing::kLf ? '\n' : '\r';
}

} // namespace

std::size_t FramedLines::read(char *buffer, std::size_t size)
{
    std::size_t used = 0;
    while (used < size) {
        if (m_lineBreakDue) {
            buffer[used++] = '\n';
            m_lineBreakDue = false;
            continue;
        }
        if (m_segment == m_segments.size()) {
            if (m_ended)
                break;
            // Every segment is framed by now, so their bytes may go with the next read of the source.
            m_segments.clear();
            m_segment = 0;
            m_at = 0;
            if (!m_lines.read(m_segments))
                m_ended = true;
            continue;
        }
        const TextSegment &segment = m_segments[m_segment];
        const std::string_view rest = segment.bytes.substr(m_at);
        const std::size_t found = findLineBreakByte(rest);
        const std::size_t plain = std::min(found == std::string_view::npos ? rest.size() : found, size - used);
        std::memcpy(buffer + used, rest.data(), plain);
        used += plain;
        m_at += plain;
        if (used == size)
            break;
        if (m_at < segment.bytes.size()) {
            if (size - used < 2)
                break; // an escape is never cut in two
            buffer[used++] = framing::kEscape;
            buffer[used++] = segment.bytes[m_at++] == '\n' ? framing::kLf : framing::kCr;
            continue;
        }
        m_lineBreakDue = segment.endsLine;
        ++m_segment;
        m_at = 0;
    }
    return used;
}

void FramedLineSplitter::split(char *bytes, std::size_t size, std::vector<TextSegment> &segments)
{
    std::size_t read = 0;
    std::size_t written = 0;
    std::size_t start = 0; // of the segment being gathered
    if (m_escaped && size > 0) {
        bytes[written++] = unescaped(bytes[read++]);
        m_escaped = false;
    }
    const auto keep = [&](std::size_t count) {
        if (written != read)
            std::memmove(bytes + written, bytes + read, count);
        written += count;
        read += count;
    };
    while (read < size) {
        const std::size_t found = findLineBreakByte(std::string_view(bytes + read, size - read));
        if (found == std::string_view::npos) {
            keep(size - read);
            break;
        }
        keep(found);
        if (bytes[read] == '\n') {
            segments.push_back({std::string_view(bytes + start, written - start), !m_inLine, true});
            m_inLine = false;
            ++read;
            start = written;
        } else if (read + 1 < size) {
            bytes[written++] = unescaped(bytes[read + 1]);
            read += 2;
        } else {
            m_escaped = true;
            ++read;
        }
    }
    if (written > start) {
        segments.push_back({std::string_view(bytes + start, written - start), !m_inLine, false});
        m_inLine = true;
    }
}

bool FramedLineSplitter::finish()
{
    const bool open = m_inLine;
    m_inLine = false;
    m_escaped = false;
    return open;
}

} // namespace tovrin
