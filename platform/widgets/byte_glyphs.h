#pragma once

#include "platform/core/visible_bytes.h"

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRawFont>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

class QPainter;

namespace platform {

// How a text area draws each byte: the glyphs of its visible character, looked up once in whichever font of the
// area's font family has them, and how far it moves on. A row is then drawn glyph by glyph at positions the area
// adds up itself, so that neither drawing nor finding a column lays out more than what shows.
class ByteGlyphs
{
public:
    ByteGlyphs(const VisibleByteMap &map, const QFont &font);

    int advance(unsigned char byte) const { return m_glyphs[byte].advance; }
    int widestAdvance() const { return m_widestAdvance; }
    qint64 width(std::string_view bytes) const;
    // The number of leading bytes before `x` (a byte counts when its middle is before it); `reached` is where the
    // next byte starts.
    std::size_t bytesWithin(std::string_view bytes, qint64 x, qint64 &reached) const;
    // Draws the bytes from `origin`, a point on the baseline, with the painter's pen.
    void draw(QPainter &painter, QPointF origin, std::string_view bytes) const;

private:
    struct Glyph
    {
        int font = -1; // in m_fonts; -1 for a glyph that draws nothing
        QList<quint32> indexes;
        QList<QPointF> positions; // from the glyph's start on the baseline
        int advance = 0;
    };
    std::array<Glyph, 256> m_glyphs;
    // The advances of every two bytes together, indexed by the first byte and the second times 256: a long row is
    // added up two bytes a look, in several sums at once. Empty where an advance is too large for 16 bits.
    std::vector<std::uint16_t> m_pairAdvances;
    std::vector<QRawFont> m_fonts;
    int m_widestAdvance = 0;
};

} // namespace platform
