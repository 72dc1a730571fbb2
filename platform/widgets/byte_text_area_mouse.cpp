// How the mouse selects in a byte text area and drags text, as in a plain text edit: a double click selects a word
// and a triple click a line, and dragging or Shift+clicking after them goes on by words or lines; a drag past an
// edge scrolls for as long as the button is held there.

#include "platform/widgets/byte_text_area.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace platform {

void ByteTextArea::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    const std::size_t at = offsetAt(point);
    if (event->button() == Qt::LeftButton) {
        m_goalX = -1;
        m_maybeDrag = false;
        const bool thirdClick = m_doubleClicked.isValid() &&
                                !m_doubleClicked.hasExpired(QApplication::doubleClickInterval()) &&
                                (point - m_doubleClickAt).manhattanLength() < QApplication::startDragDistance();
        m_doubleClicked.invalidate();
        if (thirdClick) {
            // The line under the caret with its line break.
            const ByteLines &text = m_edits.text();
            const std::size_t row = text.rowOf(m_caret);
            m_unit = SelectionUnit::Line;
            m_unitStart = text.rowStart(row);
            m_unitEnd = nextPosition(text.rowEnd(row));
            setSelection(m_unitStart, m_unitEnd);
        } else if (event->modifiers() & Qt::ShiftModifier) {
            extendSelection(at, point.x());
        } else if (hasSelection() && at >= selectionStart() && at < selectionEnd()) {
            m_maybeDrag = true;
            m_pressAt = point;
        } else {
            m_unit = SelectionUnit::Character;
            setSelection(at, at);
        }
        m_selecting = !m_maybeDrag;
    } else if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        setSelection(at, at);
        insertFromMimeData(QApplication::clipboard()->mimeData(QClipboard::Selection));
    }
}

void ByteTextArea::extendSelection(std::size_t to, int x)
{
    const std::size_t size = m_edits.text().size();
    m_unitStart = std::min(m_unitStart, size);
    m_unitEnd = std::min(m_unitEnd, size);
    if (m_unit == SelectionUnit::Character) {
        moveCaret(to, true);
        return;
    }
    if (to >= m_unitStart && to <= m_unitEnd) {
        // Within the word or line first selected: that stays selected.
        setSelection(m_unitStart, m_unitEnd);
        return;
    }
    const std::size_t anchor = to < m_unitStart ? m_unitEnd : m_unitStart;
    if (m_unit == SelectionUnit::Line) {
        const ByteLines &text = m_edits.text();
        const std::size_t row = text.rowOf(to);
        setSelection(anchor, to < m_unitStart ? text.rowStart(row) : nextPosition(text.rowEnd(row)));
        updateSelectionClipboard();
        return;
    }
    // By words: to the start or the end of the word under the mouse, whichever is nearer to it; off a word the
    // selection stays as it is.
    std::size_t start = to;
    if (!isWordByte(start) && start > 0 && isWordByte(start - 1))
        --start;
    if (!isWordByte(start))
        return;
    std::size_t end = start;
    while (start > 0 && isWordByte(start - 1))
        --start;
    while (isWordByte(end))
        ++end;
    const int startX = caretRectAt(start).x();
    const int endX = caretRectAt(end).x();
    if (x < startX || x > endX)
        return;
    setSelection(anchor, x - startX < endX - x ? start : end);
    updateSelectionClipboard();
}

void ByteTextArea::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (m_maybeDrag) {
        if ((point - m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return;
        m_maybeDrag = false;
        auto *drag = new QDrag(this); // Qt deletes the drag when it ends
        drag->setMimeData(selectionMimeData());
        const std::size_t start = selectionStart();
        const std::size_t end = selectionEnd();
        if (drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction) == Qt::MoveAction &&
            drag->target() != viewport() && drag->target() != this) {
            // Moved to another place: the text leaves this one.
            setSelection(start, end);
            deleteSelection();
        }
        return;
    }
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    m_mouseAt = point;
    extendSelection(offsetAt(point), point.x());
    // Past an edge, the view scrolls on while the button is held there, even when the mouse stays still.
    if (viewport()->rect().contains(point))
        m_autoScroll.stop();
    else if (!m_autoScroll.isActive())
        m_autoScroll.start(100, this);
}

void ByteTextArea::autoScroll()
{
    const QRect shown = viewport()->rect();
    const QPoint point = m_mouseAt;
    const int deltaY = std::max(point.y() - shown.top(), shown.bottom() - point.y()) - shown.height();
    const int deltaX = std::max(point.x() - shown.left(), shown.right() - point.x()) - shown.width();
    const int delta = std::max(deltaX, deltaY);
    if (!m_selecting || delta < 0) {
        m_autoScroll.stop();
        return;
    }
    // The farther past the edge, the faster.
    const int speed = std::max(delta, 7);
    m_autoScroll.start(4900 / (speed * speed), this);
    if (deltaY > 0)
        verticalScrollBar()->triggerAction(point.y() < shown.center().y() ? QAbstractSlider::SliderSingleStepSub
                                                                          : QAbstractSlider::SliderSingleStepAdd);
    if (deltaX > 0)
        horizontalScrollBar()->triggerAction(point.x() < shown.center().x() ? QAbstractSlider::SliderSingleStepSub
                                                                            : QAbstractSlider::SliderSingleStepAdd);
    extendSelection(offsetAt(point), point.x());
}

void ByteTextArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_maybeDrag) {
        const std::size_t at = offsetAt(event->position().toPoint());
        m_unit = SelectionUnit::Character;
        setSelection(at, at);
    }
    m_autoScroll.stop();
    m_maybeDrag = false;
    m_selecting = false;
    updateSelectionClipboard();
}

void ByteTextArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    // A third click soon after, near this one, selects the line.
    m_doubleClicked.start();
    m_doubleClickAt = point;
    std::size_t start = offsetAt(point);
    if (!isWordByte(start) && start > 0 && isWordByte(start - 1))
        --start;
    if (!isWordByte(start))
        return;
    std::size_t end = start;
    while (start > 0 && isWordByte(start - 1))
        --start;
    while (isWordByte(end))
        ++end;
    m_unit = SelectionUnit::Word;
    m_unitStart = start;
    m_unitEnd = end;
    m_selecting = true;
    setSelection(start, end);
    updateSelectionClipboard();
}

void ByteTextArea::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    m_dropShown = true;
    m_dropCaret = offsetAt(event->position().toPoint());
    viewport()->update();
    event->acceptProposedAction();
}

void ByteTextArea::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    m_dropCaret = offsetAt(event->position().toPoint());
    viewport()->update();
    event->acceptProposedAction();
}

void ByteTextArea::dragLeaveEvent(QDragLeaveEvent *)
{
    m_dropShown = false;
    viewport()->update();
}

void ByteTextArea::dropEvent(QDropEvent *event)
{
    m_dropShown = false;
    viewport()->update();
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    std::size_t at = offsetAt(event->position().toPoint());
    const bool inside = event->source() == this;
    if (inside && at >= selectionStart() && at <= selectionEnd()) {
        event->ignore(); // dropped onto itself
        return;
    }
    const QString text = event->mimeData()->text();
    const bool moved = inside && event->dropAction() == Qt::MoveAction;
    if (moved) {
        // Moved within the area: out of its place, into the new one, as one step that Undo takes back whole.
        const std::size_t length = selectionEnd() - selectionStart();
        if (at > selectionEnd())
            at -= length;
        deleteSelection();
    }
    setSelection(at, at);
    insertShown(text, moved ? EditKind::WithLast : EditKind::Other);
    m_edits.closeStep();
    event->acceptProposedAction();
}

} // namespace platform
