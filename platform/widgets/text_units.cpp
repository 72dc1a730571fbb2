/*
 * Finds the unit of text at, before or after an offset and reports its characters and both ends.
 * Each query builds a Units object, which fixes the range that may be searched, asks it for the
 * unit at the offset, and for a neighbour asks again at other positions. The resulting span, or
 * its absence, goes through one shared function that fills the caller's outputs.
 */
#include "platform/widgets/text_units.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <optional>

namespace platform {

namespace {

// Words and sentences are found within this many characters either side of the offset.
constexpr int wordReach = 1024;

// The units of one kind around an offset.
class Units
{
public:
    Units(const QAccessibleTextInterface &text, int offset, QAccessible::TextBoundaryType kind, const LineAt &lineAt)
        : m_lineAt(lineAt), m_kind(kind), m_count(text.characterCount())
    {
        m_low = 0;
        m_high = m_count;
        // The range 0 to -1 holds no position, so at() finds nothing for an offset outside the
        // text.
        if (offset < 0 || offset > m_count) {
            m_high = -1; // no unit at all
        } else if (kind == QAccessible::WordBoundary || kind == QAccessible::SentenceBoundary) {
            // For offset 3000 in a text of 10000 characters this copies 1976 to 4024; near either
            // end of the text the range is clamped.
            m_low = std::max(0, offset - wordReach);
            m_high = std::min(m_count, offset + wordReach);
            m_near.setPlainText(text.text(m_low, m_high));
        }
    }
    int low() const { return m_low; }
    int high() const { return m_high; }

    std::optional<TextSpan> at(int offset) const
    {
        if (offset < m_low || offset > m_high)
            return std::nullopt;
        switch (m_kind) {
        case QAccessible::CharBoundary:
            return TextSpan(offset, std::min(offset + 1, m_count));
        case QAccessible::WordBoundary:
        case QAccessible::SentenceBoundary: {
            QTextCursor cursor(&m_near);
            // Cursor positions count from the start of the copied piece, so m_low is taken off
            // here and added back to both ends below.
            cursor.setPosition(offset - m_low);
            const auto [start, end] = QAccessible::qAccessibleTextBoundaryHelper(cursor, m_kind);
            return TextSpan(m_low + start, m_low + end);
        }
        case QAccessible::LineBoundary:
        case QAccessible::ParagraphBoundary:
            return m_lineAt(offset);
        case QAccessible::NoBoundary:
            break;
        }
        return TextSpan(0, m_count);
    }

private:
    // Held by reference: the callable must outlive this object.
    const LineAt &m_lineAt;
    QAccessible::TextBoundaryType m_kind;
    int m_count;
    int m_low;
    int m_high;
    // Mutable because at() is const while QTextCursor needs a non-const document.
    mutable QTextDocument m_near; // the characters around the offset, for words and sentences
};

QString answer(const QAccessibleTextInterface &text, std::optional<TextSpan> span, int *startOffset, int *endOffset)
{
    *startOffset = span ? span->first : -1;
    *endOffset = span ? span->second : -1;
    return span ? text.text(span->first, span->second) : QString();
}

} // namespace

QString textUnitAt(const QAccessibleTextInterface &text, int offset, QAccessible::TextBoundaryType kind,
                   const LineAt &lineAt, int *startOffset, int *endOffset)
{
    return answer(text, Units(text, offset, kind, lineAt).at(offset), startOffset, endOffset);
}

QString textUnitBefore(const QAccessibleTextInterface &text, int offset, QAccessible::TextBoundaryType kind,
                       const LineAt &lineAt, int *startOffset, int *endOffset)
{
    const Units units(text, offset, kind, lineAt);
    std::optional<TextSpan> span = units.at(offset);
    // Steps back one position at a time from the unit's start until a unit ends by the offset. By
    // characters from offset 5, (5, 6) ends too late and (4, 5) is taken; from 0 the search leaves
    // the range and gives none.
    for (int p = span ? span->first : 0; span && span->second > offset;)
        span = --p < units.low() ? std::nullopt : units.at(p);
    return answer(text, span, startOffset, endOffset);
}

QString textUnitAfter(const QAccessibleTextInterface &text, int offset, QAccessible::TextBoundaryType kind,
                      const LineAt &lineAt, int *startOffset, int *endOffset)
{
    const Units units(text, offset, kind, lineAt);
    std::optional<TextSpan> span = units.at(offset);
    for (int p = span ? span->second : 0; span && span->first <= offset;)
        span = ++p > units.high() ? std::nullopt : units.at(p);
    return answer(text, span, startOffset, endOffset);
}

} // namespace platform
