#pragma once

#include "tovrin/core/stored_text/file_line_splitter.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// Splits an enciphered text into the lines that Tovrin saved. Tovrin ends every line it saves with CR LF, and an
// enciphered line may hold a CR or an LF byte of its own, which the text format reads as a line end, so that the
// rest of the line would be taken for a line of its own and deciphered from the key again. Where a text's line
// ends are CR LF, only CR LF ends a line here, and a lone CR or LF is a byte of its line; a text whose lines end
// otherwise (at LF alone, written by another program) is split as Tovrin reads any text. The text ends at its
// first zero byte either way.
class SavedLineSplitter
{
public:
    using Segment = FileLineSplitter::Segment;

    // Appends the segments of the next piece of the text to `segments`, which stay valid until the next call. The
    // text's first 64 KiB (or all of a shorter text) decide how its lines end: until then the pieces are held back.
    void split(std::string_view piece, std::vector<Segment> &segments);
    // Whether the text has ended at a zero byte, so that the rest of the file need not be read.
    bool textEnded() const { return m_ended || m_anyBreak.textEnded(); }
    // After the last piece: appends what is still held back, and says whether a line is still open.
    bool finish(std::vector<Segment> &segments);

    // Whether only CR LF ends a line of this text.
    bool crLfOnly() const { return m_ends == Ends::CrLfOnly; }

private:
    enum class Ends
    {
        Undecided,
        CrLfOnly,
        AnyBreak,
    };

    static constexpr std::size_t kDecidingBytes = std::size_t(64) << 10;

    void decide(std::vector<Segment> &segments);
    void splitAtCrLf(std::string_view piece, std::vector<Segment> &segments);
    void add(std::string_view bytes, bool endsLine, std::vector<Segment> &segments);

    Ends m_ends = Ends::Undecided;
    FileLineSplitter m_anyBreak;
    bool m_inLine = false;
    bool m_heldCr = false; // the last byte was a CR, which may start a CR LF
    bool m_ended = false;
    std::string m_undecided; // the text's first pieces, until they decide
    std::string m_held;      // the bytes the last segments point into
};

} // namespace tovrin
