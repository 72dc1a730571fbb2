#pragma once

#include "byte_streams.h"
#include "stored_text_reader.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tovrin {

// Lines of any bytes as one stream that tovrin-cli's line pipeline can cut into blocks at any LF: inside a line,
// a CR byte is written as CR 1 and an LF byte as CR 2, and every other byte as it is; an LF ends a line. A line
// without an LF after it is the text's last.
namespace framing {
inline constexpr char kEscape = '\r';
inline constexpr char kCr = '\x01';
inline constexpr char kLf = '\x02';
} // namespace framing

// The lines of a source in that framing.
class FramedLines final : public platform::ByteSource
{
public:
    explicit FramedLines(TextLineSource &lines) : m_lines(lines) {}
    std::size_t read(char *buffer, std::size_t size) override;

private:
    TextLineSource &m_lines;
    std::vector<TextSegment> m_segments;
    std::size_t m_segment = 0; // the next segment to frame
    std::size_t m_at = 0;      // of its bytes
    bool m_lineBreakDue = false;
    bool m_ended = false;
};

// Splits framed pieces into the segments of their lines, as FileLineSplitter does for the reading rules, taking
// the escapes out in place: the segments point into the piece, which gets shorter.
class FramedLineSplitter
{
public:
    void split(char *bytes, std::size_t size, std::vector<TextSegment> &segments);
    // After the last piece: whether a line is still open. The splitter is then ready for another text.
    bool finish();

private:
    bool m_inLine = false;
    bool m_escaped = false; // the last piece ended with the escape byte
};

} // namespace tovrin
