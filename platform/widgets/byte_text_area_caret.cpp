// How the keys move the caret of a byte text area, as they move it in a plain text edit.

#include "platform/widgets/byte_text_area.h"

#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace platform {

namespace {

// Keys that move the caret, and whether they select.
struct MoveKey
{
    QKeySequence::StandardKey key;
    QKeySequence::StandardKey selecting;
};

constexpr MoveKey moveKeys[] = {
    {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar},
    {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar},
    {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord},
    {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord},
    {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine},
    {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine},
    {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine},
    {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine},
    {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock},
    {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock},
    {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument},
    {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument},
    {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage},
    {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage},
};

} // namespace

bool ByteTextArea::isMoveKey(const QKeyEvent *event)
{
    return std::any_of(std::begin(moveKeys), std::end(moveKeys),
                       [&](const MoveKey &move) { return event->matches(move.key) || event->matches(move.selecting); });
}

std::size_t ByteTextArea::nextPosition(std::size_t offset) const
{
    const ByteLines &text = m_edits.text();
    if (offset >= text.size())
        return text.size();
    return text.isBreakAt(offset) ? offset + 2 : offset + 1;
}

std::size_t ByteTextArea::previousPosition(std::size_t offset) const
{
    if (offset == 0)
        return 0;
    return offset >= 2 && m_edits.text().isBreakAt(offset - 2) ? offset - 2 : offset - 1;
}

bool ByteTextArea::isWordByte(std::size_t offset) const
{
    const std::string &bytes = m_edits.text().bytes();
    if (offset >= bytes.size())
        return false;
    const QChar shown(m_map.toVisible(static_cast<unsigned char>(bytes[offset])));
    return shown.isLetterOrNumber() || shown == QLatin1Char('_');
}

std::size_t ByteTextArea::nextWord(std::size_t offset) const
{
    const std::size_t size = m_edits.text().size();
    if (offset >= size)
        return size;
    // To the start of the next word, or the end of the text.
    if (isWordByte(offset)) {
        while (offset < size && isWordByte(offset))
            ++offset;
    } else {
        offset = nextPosition(offset);
    }
    while (offset < size && !m_edits.text().isBreakAt(offset) && m_edits.text().bytes()[offset] == ' ')
        ++offset;
    return offset;
}

std::size_t ByteTextArea::previousWord(std::size_t offset) const
{
    if (offset == 0)
        return 0;
    std::size_t at = previousPosition(offset);
    while (at > 0 && m_edits.text().bytes()[at] == ' ')
        --at;
    if (!isWordByte(at))
        return at;
    while (at > 0 && isWordByte(at - 1))
        --at;
    return at;
}

std::size_t ByteTextArea::inRow(std::size_t row) const
{
    return m_edits.text().rowStart(row) + columnAt(row, m_goalX);
}

std::size_t ByteTextArea::rowMove(std::size_t offset, long rows, bool select) const
{
    const ByteLines &text = m_edits.text();
    const long last = static_cast<long>(text.rowCount()) - 1;
    const long to = static_cast<long>(text.rowOf(offset)) + rows;
    // Past the first or the last row the caret stays; a selection grows to the start or the end of the text.
    if (to < 0)
        return select ? 0 : offset;
    if (to > last)
        return select ? text.size() : offset;
    return inRow(static_cast<std::size_t>(to));
}

// A page down: the view moves on by the rows it shows whole, and the caret with it, so that it keeps its place on
// the screen and its column; where the view shows the end of the text already, the caret goes to the last row.
// Pages one after another keep the place the first one started from.
std::size_t ByteTextArea::pageDown()
{
    ensureCaretVisible();
    const ByteLines &text = m_edits.text();
    const std::size_t row = text.rowOf(m_caret);
    const std::size_t last = text.rowCount() - 1;
    const qint64 y = m_pageY.value_or(rowY(row));
    m_pageY = y;
    QScrollBar *vertical = verticalScrollBar();
    bool toTheEnd = false;
    const std::size_t shown = rowsShownFrom(static_cast<std::size_t>(vertical->value()), toTheEnd);
    if (toTheEnd)
        return inRow(last);
    vertical->setValue(static_cast<int>(std::min<std::size_t>(vertical->value() + shown, INT_MAX)));
    // The first row below the caret's that shows where the caret showed, or the last.
    std::size_t to = row + 1;
    while (to < last && rowY(to) < y)
        ++to;
    return inRow(std::min(to, last));
}

// A page up, the same way back; where the view shows the start of the text already, the caret goes to the first
// row.
std::size_t ByteTextArea::pageUp()
{
    ensureCaretVisible();
    const ByteLines &text = m_edits.text();
    const std::size_t row = text.rowOf(m_caret);
    const qint64 y = m_pageY.value_or(rowY(row));
    m_pageY = y;
    QScrollBar *vertical = verticalScrollBar();
    const auto top = static_cast<std::size_t>(vertical->value());
    if (top == 0 || row == 0)
        return inRow(0);
    vertical->setValue(static_cast<int>(top - rowsShownAbove(top)));
    // The first row above the caret's that shows where the caret showed, or the first.
    std::size_t to = row - 1;
    while (to > 0 && rowY(to) > y)
        --to;
    return inRow(to);
}

void ByteTextArea::moveCaret(std::size_t to, bool select)
{
    setSelection(select ? m_anchor : to, to);
    if (select)
        updateSelectionClipboard();
}

bool ByteTextArea::handleMove(QKeyEvent *event)
{
    const ByteLines &text = m_edits.text();
    for (const MoveKey &move : moveKeys) {
        const bool selecting = event->matches(move.selecting);
        if (!selecting && !event->matches(move.key))
            continue;
        const std::size_t row = text.rowOf(m_caret);
        const bool page = move.key == QKeySequence::MoveToNextPage || move.key == QKeySequence::MoveToPreviousPage;
        const bool vertical =
            page || move.key == QKeySequence::MoveToNextLine || move.key == QKeySequence::MoveToPreviousLine;
        if (vertical && m_goalX < 0)
            m_goalX = xOf(row, m_caret - text.rowStart(row));
        std::size_t to = m_caret;
        switch (move.key) {
        case QKeySequence::MoveToNextChar:
            to = !selecting && hasSelection() ? selectionEnd() : nextPosition(m_caret);
            break;
        case QKeySequence::MoveToPreviousChar:
            to = !selecting && hasSelection() ? selectionStart() : previousPosition(m_caret);
            break;
        case QKeySequence::MoveToNextWord:
            to = nextWord(m_caret);
            break;
        case QKeySequence::MoveToPreviousWord:
            to = previousWord(m_caret);
            break;
        case QKeySequence::MoveToNextLine:
            to = rowMove(m_caret, 1, selecting);
            break;
        case QKeySequence::MoveToPreviousLine:
            to = rowMove(m_caret, -1, selecting);
            break;
        case QKeySequence::MoveToNextPage:
            to = pageDown();
            break;
        case QKeySequence::MoveToPreviousPage:
            to = pageUp();
            break;
        case QKeySequence::MoveToStartOfLine:
        case QKeySequence::MoveToStartOfBlock:
            to = text.rowStart(row);
            break;
        case QKeySequence::MoveToEndOfLine:
        case QKeySequence::MoveToEndOfBlock:
            to = text.rowEnd(row);
            break;
        case QKeySequence::MoveToStartOfDocument:
            to = 0;
            break;
        case QKeySequence::MoveToEndOfDocument:
            to = text.size();
            break;
        default:
            break;
        }
        const qint64 goal = m_goalX;
        const std::optional<qint64> keptY = m_pageY;
        moveCaret(to, selecting);
        m_goalX = vertical ? goal : -1;
        if (page)
            m_pageY = keptY;
        return true;
    }
    return false;
}

} // namespace platform
