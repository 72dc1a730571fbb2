#pragma once

#include "platform/command/byte_streams.h"
#include "tovrin/core/stored_text/stored_text_reader.h"

#include <cstddef>
#include <vector>

namespace tovrin {

// Lines of any bytes as tovrin-cli's line pipeline takes them, in the framing of line_framing: it cuts them into
// blocks after any CR LF, and FramedLineSplitter gives them back.

// The lines of a source, framed.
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
    bool m_crHeld = false;     // a CR of the current line, waiting for the byte after it
    bool m_lineBreakDue = false;
    bool m_ended = false;
};

// A stored text read with its trailer, framed as it comes.
class FramedTextSource final : public platform::ByteSource
{
public:
    FramedTextSource(StoredBytes &file, const StoredLayout &layout) : m_text(file, layout) {}
    std::size_t read(char *buffer, std::size_t size) override { return m_text.read(buffer, size); }

private:
    FramedText m_text;
};

} // namespace tovrin
