#include "platform/widgets/byte_glyphs.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <bit>
#include <cstring>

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
    if (m_widestAdvance <= UINT16_MAX / 2) {
        m_pairAdvances.resize(std::size_t(1) << 16);
        for (std::size_t pair = 0; pair < m_pairAdvances.size(); ++pair)
            m_pairAdvances[pair] =
                static_cast<std::uint16_t>(m_glyphs[pair & 0xFF].advance + m_glyphs[pair >> 8].advance);
    }
}

qint64 ByteGlyphs::width(std::string_view bytes) const
{
    std::size_t i = 0;
    std::array<std::uint64_t, 4> sums{};
    if (!m_pairAdvances.empty()) {
        // Eight bytes a step, as four pairs into four sums that do not wait for each other: a text of short
        // lines has millions of rows to measure, a long line millions of bytes.
        const std::uint16_t *const pairs = m_pairAdvances.data();
        for (; i + 8 <= bytes.size(); i += 8) {
            std::uint64_t eight = 0;
            std::memcpy(&eight, bytes.data() + i, 8);
            if constexpr (std::endian::native == std::endian::big)
                eight = __builtin_bswap64(eight);
            sums[0] += pairs[eight & 0xFFFF];
            sums[1] += pairs[(eight >> 16) & 0xFFFF];
            sums[2] += pairs[(eight >> 32) & 0xFFFF];
            sums[3] += pairs[eight >> 48];
        }
    }
    for (; i < bytes.size(); ++i)
        sums[0] += static_cast<std::uint64_t>(m_glyphs[static_cast<unsigned char>(bytes[i])].advance);
    return static_cast<qint64>(sums[0] + sums[1] + sums[2] + sums[3]);
}

std::size_t ByteGlyphs::bytesWithin(std::string_view bytes, qint64 x, qint64 &reached) const
{
    std::size_t i = 0;
    qint64 at = 0;
    // Whole stretches that end before `x` are added up the fast way: each of their bytes counts.
    constexpr std::size_t stretch = 1024;
    for (; i + stretch <= bytes.size(); i += stretch) {
        const qint64 wide = width(bytes.substr(i, stretch));
        if (at + wide >= x)
            break;
        at += wide;
    }
    for (; i < bytes.size(); ++i) {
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
