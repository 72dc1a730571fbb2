#pragma once

#include <cstddef>
#include <cstdint>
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
    void split(std::string_view piece, std::vector<Segment> &segments) { splitUntil<false>(piece, segments); }
    // The same up to the first empty line that starts in the piece, for takeEmptyLines(): gives how many bytes of
    // the piece it took (all of them where no empty line starts).
    std::size_t splitToEmptyLine(std::string_view piece, std::vector<Segment> &segments)
    {
        return splitUntil<true>(piece, segments);
    }
    // Takes the empty lines at the start of the piece, where no line is open: gives how many bytes of the piece
    // they took, and adds how many lines they are to `lines`. A text of little but line breaks goes through a run
    // of them at a time instead of a segment a line.
    std::size_t takeEmptyLines(std::string_view piece, std::size_t &lines);
    // The next bytes of the file, known to hold no zero, CR or LF byte, as a segment without searching them
    // again; the text must not have ended.
    Segment takePlainBytes(std::string_view bytes)
    {
        m_afterCr = false;
        const Segment segment{bytes, !m_inLine, false};
        m_inLine = true;
        return segment;
    }
    // Whether the text has ended at a zero byte, so that the rest of the file need not be read.
    bool textEnded() const { return m_ended; }
    // After the last piece: whether a line is still open, that is, the text's last line has no line break. It
    // ends there. The splitter is then ready for another file.
    bool finish();

private:
    template <bool StopAtEmptyLine> std::size_t splitUntil(std::string_view piece, std::vector<Segment> &segments);

    bool m_inLine = false;  // bytes of the current line came without its line break
    bool m_afterCr = false; // the last byte was a CR, which an LF right after it joins
    bool m_ended = false;
};

// What a file's text comes to by the reading rules, measured from its bytes in pieces without splitting them into
// lines: the size of the text with every line break made CR LF, its line breaks, and whether every one of them is
// a CR LF already, so that the file's bytes before the text's end are that text as they stand.
class FileTextMeasure
{
public:
    // The next piece of the file; false once the text has ended at a zero byte, so that the rest need not be read.
    bool add(std::string_view piece);
    // After the last piece.
    void finish();

    std::uint64_t fileBytes() const { return m_fileBytes; } // the file's bytes before the text's end
    std::uint64_t textSize() const { return m_fileBytes + m_lone; }
    std::uint64_t lineBreaks() const { return m_pairs + m_lone; }
    // Lines as a command counts them: a final line break adds no empty line.
    std::uint64_t lineCount() const { return lineBreaks() + (m_fileBytes > 0 && !m_breakLast ? 1 : 0); }
    bool crLfOnly() const { return m_lone == 0; }
    bool endedAtZero() const { return m_ended; }

private:
    std::uint64_t m_fileBytes = 0;
    std::uint64_t m_pairs = 0; // CR LF
    std::uint64_t m_lone = 0;  // a CR or an LF on its own
    bool m_crLast = false;     // the last byte so far is a CR, one of a pair if an LF comes next
    bool m_breakLast = false;  // the last byte so far ends a line break (or may: a CR)
    bool m_ended = false;
};

// The position of the first zero, CR or LF byte in `bytes`, or std::string_view::npos.
std::size_t findZeroOrLineBreak(std::string_view bytes);

} // namespace tovrin
