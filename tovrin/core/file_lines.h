#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// The reading rules for files read in pieces, so that a file of any size, and a line of any length, passes
// through a small buffer: the same lines as textFromFileBytes() gives for the whole file.

// Splits a file's bytes into its lines by the reading rules: CR LF, a lone CR and a lone LF each end a line, and
// the text ends at the first zero byte; a final line break adds no empty line.
class FileLineSplitter
{
public:
    // A stretch of one line within a piece: a whole line, or the start, middle or end of one that crosses
    // pieces.
    struct Segment
    {
        std::string_view bytes;
        bool startsLine; // no earlier bytes of its line came before
        bool endsLine;   // a line break follows
    };

    // Appends the segments of the next piece of the file to `segments`. Nothing comes after the text's end.
    void split(std::string_view piece, std::vector<Segment> &segments);
    // Whether the text has ended at a zero byte, so that the rest of the file need not be read.
    bool textEnded() const { return m_ended; }
    // After the last piece: whether a line is still open, that is, the text's last line has no line break. It
    // ends there. The splitter is then ready for another file.
    bool finish();

private:
    bool m_inLine = false;  // bytes of the current line came without its line break
    bool m_afterCr = false; // the last byte was a CR, which an LF right after it joins
    bool m_ended = false;
};

// The position of the first zero, CR or LF byte in `bytes`, or std::string_view::npos.
std::size_t findZeroOrLineBreak(std::string_view bytes);

} // namespace tovrin
