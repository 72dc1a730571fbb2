#include "byte_glyphs.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace platform {

ByteGlyphs::ByteGlyphs(const VisibleByteMap &map, const QFont &font)
{
    const QFontMetrics metrics(font);
    for (int byte = 0; byte < 256; ++byte) {
        const QString shown(QChar(map.toVisible(static_cast<unsigned char>(byte))));
        Glyph &glyph = m_glyphs[static_cast<std::size_t>(byte)];
        glyph.advance = std::max(0, metrics.horizontalAdvance(shown));
        m_widestAdvance = std::max(m_widestAdvance, glyph.advance);
        // The layout finds the font that has the character (control pictures and Braille patterns often come
        // from another one than the letters) and the glyphs it takes.
        QTextLayout layout(shown, font);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.isEmpty() || runs.front().glyphIndexes().isEmpty())
            continue;
        const QGlyphRun &run = runs.front();
        const QRawFont raw = run.rawFont();
        auto found = std::find(m_fonts.begin(), m_fonts.end(), raw);
        if (found == m_fonts.end())
            found = m_fonts.insert(m_fonts.end(), raw);
        glyph.font = static_cast<int>(found - m_fonts.begin());
        glyph.indexes = run.glyphIndexes();
        for (const QPointF &at : run.positions())
            glyph.positions.append(at - QPointF(0, line.ascent()));
    }
}

qint64 ByteGlyphs::width(std::string_view bytes) const
{
    qint64 x = 0;
    for (const char byte : bytes)
        x += m_glyphs[static_cast<unsigned char>(byte)].advance;
    return x;
}

std::size_t ByteGlyphs::bytesWithin(std::string_view bytes, qint64 x, qint64 &reached) const
{
    qint64 at = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int advance = m_glyphs[static_cast<unsigned char>(bytes[i])].advance;
        if (at + advance / 2 >= x) {
            reached = at;
            return i;
        }
        at += advance;
    }
    reached = at;
    return bytes.size();
}

void ByteGlyphs::draw(QPainter &painter, QPointF origin, std::string_view bytes) const
{
    // One run for each stretch of bytes whose glyphs come from the same font.
    QList<quint32> indexes;
    QList<QPointF> positions;
    int font = -1;
    const auto flush = [&] {
        if (font >= 0 && !indexes.isEmpty()) {
            QGlyphRun run;
            run.setRawFont(m_fonts[static_cast<std::size_t>(font)]);
            run.setGlyphIndexes(indexes);
            run.setPositions(positions);
            painter.drawGlyphRun(origin, run);
        }
        indexes.clear();
        positions.clear();
    };
    qreal x = 0;
    for (const char byte : bytes) {
        const Glyph &glyph = m_glyphs[static_cast<unsigned char>(byte)];
        if (glyph.font != font) {
            flush();
            font = glyph.font;
        }
        for (qsizetype i = 0; i < glyph.indexes.size(); ++i) {
            indexes.append(glyph.indexes[i]);
            positions.append(glyph.positions[i] + QPointF(x, 0));
        }
        x += glyph.advance;
    }
    flush();
}

} // namespace platform
