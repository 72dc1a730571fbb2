// Where a byte text area's rows, columns and caret show, how far its scroll bars reach, and how it draws its text,
// selection, caret and what the input method composes.

#include "platform/widgets/byte_glyphs.h"
#include "platform/widgets/byte_text_area.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QtMath>

#include <algorithm>
#include <climits>
#include <future>
#include <optional>
#include <thread>

namespace platform {

namespace {

constexpr int margin = 4; // between the frame and the text, as text areas keep it

} // namespace

int ByteTextArea::rowHeight() const
{
    // A row is as high as a plain text edit's line in the same font: its ascent and descent, rounded up.
    return std::max(1, qCeil(QFontMetricsF(font()).height()));
}

qint64 ByteTextArea::rowY(std::size_t row, qint64 top) const
{
    // A margin above the first row, shown while the view is at the top, and below the last; a view scrolled into
    // the text starts right at its top row.
    return (top == 0 ? margin : 0) + (static_cast<qint64>(row) - top) * rowHeight();
}

qint64 ByteTextArea::rowY(std::size_t row) const
{
    return rowY(row, verticalScrollBar()->value());
}

int ByteTextArea::pageRows() const
{
    return std::max(1, (viewport()->height() - margin) / rowHeight());
}

std::size_t ByteTextArea::rowsShownFrom(std::size_t top, bool &toTheEnd) const
{
    const std::size_t rows = m_edits.text().rowCount();
    const qint64 height = viewport()->height() - (top == 0 ? margin : 0);
    const auto whole = static_cast<std::size_t>(std::max<qint64>(0, height / rowHeight()));
    toTheEnd = false;
    if (top + whole < rows)
        return whole;
    // The last row shows whole with the margin below it.
    toTheEnd = static_cast<qint64>(rows - top) * rowHeight() + margin <= height;
    return toTheEnd ? rows - top : rows - top - 1;
}

std::size_t ByteTextArea::rowsShownAbove(std::size_t top) const
{
    const qint64 height = viewport()->height();
    const auto whole = static_cast<std::size_t>(std::max<qint64>(0, height / rowHeight()));
    if (whole < top)
        return whole;
    // Up to the first row, with the margin above it.
    return static_cast<qint64>(top) * rowHeight() + margin <= height ? top : top - 1;
}

void ByteTextArea::rememberPlace(std::size_t row, std::size_t column, qint64 x) const
{
    constexpr std::size_t places = 8;
    const ColumnPlace place{row, column, x};
    if (m_places.size() < places) {
        m_places.push_back(place);
    } else {
        m_places[m_nextPlace] = place;
        m_nextPlace = (m_nextPlace + 1) % places;
    }
}

template <typename Visit> void ByteTextArea::forEachPlace(std::size_t row, Visit &&visit) const
{
    for (const ColumnPlace &place : m_places) {
        if (place.row == row)
            visit(place);
    }
    // The widest row's end is always known: a caret taken to the end of a long line finds its place at once.
    if (row == m_widestRow)
        visit(ColumnPlace{row, m_edits.text().rowEnd(row) - m_edits.text().rowStart(row), m_widest});
}

qint64 ByteTextArea::xOf(std::size_t row, std::size_t column) const
{
    const std::string_view bytes = m_edits.text().row(row);
    column = std::min(column, bytes.size());
    constexpr std::size_t longRow = 4096; // shorter rows cost less to add up than to look up
    if (column < longRow)
        return m_glyphs->width(bytes.substr(0, column));
    // From the nearest known place before the column or after it.
    ColumnPlace from{row, 0, 0};
    std::optional<ColumnPlace> after;
    forEachPlace(row, [&](const ColumnPlace &place) {
        if (place.column <= column && place.column > from.column)
            from = place;
        else if (place.column > column && (!after || place.column < after->column))
            after = place;
    });
    const qint64 x = after && after->column - column < column - from.column
                         ? after->x - m_glyphs->width(bytes.substr(column, after->column - column))
                         : from.x + m_glyphs->width(bytes.substr(from.column, column - from.column));
    rememberPlace(row, column, x);
    return x;
}

std::size_t ByteTextArea::columnAt(std::size_t row, qint64 x) const
{
    const std::string_view bytes = m_edits.text().row(row);
    ColumnPlace from{row, 0, 0};
    std::optional<ColumnPlace> after;
    forEachPlace(row, [&](const ColumnPlace &place) {
        if (place.x <= x && place.column > from.column)
            from = place;
        else if (place.x > x && (!after || place.column < after->column))
            after = place;
    });
    if (after && after->column > from.column) {
        // Back from the place after `x` a stretch at a time, while that is nearer, to a place before `x`.
        constexpr std::size_t stretch = 1024;
        ColumnPlace back = *after;
        while (back.column > from.column && back.x >= x && back.column - from.column > 2 * stretch) {
            const std::size_t step = std::min(stretch, back.column - from.column);
            back.x -= m_glyphs->width(bytes.substr(back.column - step, step));
            back.column -= step;
        }
        if (back.x < x && back.column > from.column)
            from = back;
    }
    qint64 reached = 0;
    const std::size_t column = from.column + m_glyphs->bytesWithin(bytes.substr(from.column), x - from.x, reached);
    if (bytes.size() >= 4096)
        rememberPlace(row, column, from.x + reached);
    return column;
}

QRect ByteTextArea::caretRectAt(std::size_t offset) const
{
    const ByteLines &text = m_edits.text();
    const std::size_t row = text.rowOf(offset);
    const qint64 x = margin - horizontalScrollBar()->value() + xOf(row, offset - text.rowStart(row));
    const qint64 y = rowY(row);
    const auto clamp = [](qint64 v) { return static_cast<int>(std::clamp<qint64>(v, -100000, 1000000)); };
    return QRect(clamp(x), clamp(y), 1, rowHeight());
}

std::size_t ByteTextArea::offsetAt(QPoint point) const
{
    const ByteLines &text = m_edits.text();
    const qint64 top = verticalScrollBar()->value();
    const qint64 fromTop = point.y() - (top == 0 ? margin : 0);
    const qint64 row = top + (fromTop >= 0 ? fromTop / rowHeight() : (fromTop + 1) / rowHeight() - 1);
    const auto last = static_cast<qint64>(text.rowCount()) - 1;
    const auto r = static_cast<std::size_t>(std::clamp<qint64>(row, 0, last));
    if (row > last)
        return text.size(); // below the text: its end
    return text.rowStart(r) + columnAt(r, point.x() - margin + horizontalScrollBar()->value());
}

namespace {

using WidestRow = ByteTextArea::WidestRow;

// The first of the widest rows from `from` up to `to`, where one is wider than `widest`.
WidestRow widestIn(const ByteLines &text, const ByteGlyphs &glyphs, std::size_t from, std::size_t to, WidestRow widest)
{
    const qint64 widestAdvance = glyphs.widestAdvance();
    // A row too short to be wider than the widest so far needs no adding up, nor even a look.
    const auto longestPassed = [&] {
        return widestAdvance > 0 ? static_cast<std::size_t>(widest.width / widestAdvance) : SIZE_MAX;
    };
    for (std::size_t row = text.nextRowLongerThan(from, longestPassed()); row < to;
         row = text.nextRowLongerThan(row + 1, longestPassed())) {
        if (const qint64 width = glyphs.width(text.row(row)); width > widest.width)
            widest = {width, row};
    }
    return widest;
}

WidestRow widestIn(const ByteLines &text, const ByteGlyphs &glyphs, std::size_t from, std::size_t to)
{
    return widestIn(text, glyphs, from, to, WidestRow{0, from});
}

} // namespace

ByteTextArea::WidestRow ByteTextArea::widerRow(const ByteLines &text, std::size_t from, std::size_t to,
                                               WidestRow widest) const
{
    return widestIn(text, *m_glyphs, from, to, widest);
}

void ByteTextArea::measureWidest()
{
    const ByteLines &text = m_edits.text();
    const std::size_t rows = text.rowCount();
    // A large text is measured in parts of equal size side by side, on as many cores as there are (up to a few).
    constexpr std::size_t partBytes = std::size_t(8) << 20;
    const auto parts = static_cast<std::size_t>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 4));
    std::vector<std::size_t> bounds{0};
    for (std::size_t part = 1; part < parts && text.size() >= 2 * partBytes; ++part)
        bounds.push_back(std::max(bounds.back(), text.rowOf(text.size() / parts * part)));
    bounds.push_back(rows);
    std::vector<std::future<WidestRow>> others;
    for (std::size_t part = 1; part + 1 < bounds.size(); ++part) {
        if (bounds[part] == bounds[part + 1])
            continue; // no row starts in it: it lies within a long row of an earlier part
        others.push_back(std::async(std::launch::async, [&text, this, from = bounds[part], to = bounds[part + 1]] {
            return widestIn(text, *m_glyphs, from, to);
        }));
    }
    WidestRow widest = widestIn(text, *m_glyphs, bounds[0], bounds[1]);
    // The first of the widest rows of all: a later part's only where it is wider.
    for (std::future<WidestRow> &other : others) {
        if (const WidestRow found = other.get(); found.width > widest.width)
            widest = found;
    }
    m_widest = widest.width;
    m_widestRow = widest.row;
}

void ByteTextArea::updateScrollBars()
{
    const auto rows = static_cast<qint64>(m_edits.text().rowCount());
    QScrollBar *vertical = verticalScrollBar();
    // Scrolled to its end, the view shows the last row whole with the margin below it.
    vertical->setRange(0, static_cast<int>(std::clamp<qint64>(rows - pageRows(), 0, INT_MAX)));
    vertical->setPageStep(pageRows());
    QScrollBar *horizontal = horizontalScrollBar();
    const qint64 width = m_widest + 2 * margin + 1;
    horizontal->setRange(0, static_cast<int>(std::clamp<qint64>(width - viewport()->width(), 0, INT_MAX)));
    horizontal->setPageStep(std::max(1, viewport()->width()));
}

void ByteTextArea::ensureCaretVisible()
{
    const ByteLines &text = m_edits.text();
    const auto row = static_cast<qint64>(text.rowOf(m_caret));
    QScrollBar *vertical = verticalScrollBar();
    const qint64 lastRow = static_cast<qint64>(text.rowCount()) - 1;
    const qint64 below = row == lastRow ? margin : 0;
    if (row < vertical->value()) {
        vertical->setValue(static_cast<int>(row));
    } else if (rowY(static_cast<std::size_t>(row)) + rowHeight() + below > viewport()->height()) {
        // The caret's row at the bottom: as many rows above it as show whole.
        const qint64 whole = std::max<qint64>(1, (viewport()->height() - below) / rowHeight());
        qint64 top = row + 1 - whole;
        if (top <= 0)
            top = (row + 1) * rowHeight() + margin + below <= viewport()->height() ? 0 : 1;
        vertical->setValue(static_cast<int>(std::min<qint64>(top, INT_MAX)));
    }
    QScrollBar *horizontal = horizontalScrollBar();
    const qint64 x = xOf(static_cast<std::size_t>(row), m_caret - text.rowStart(static_cast<std::size_t>(row)));
    const int room = viewport()->width() - 2 * margin - 1;
    if (x < horizontal->value())
        horizontal->setValue(static_cast<int>(std::max<qint64>(0, x - room / 4)));
    else if (x > horizontal->value() + room)
        horizontal->setValue(static_cast<int>(std::min<qint64>(INT_MAX, x - room + room / 4)));
}

void ByteTextArea::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void ByteTextArea::scrollContentsBy(int, int)
{
    viewport()->update();
}

void ByteTextArea::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.fillRect(area, palette().brush(QPalette::Base));
    const ByteLines &text = m_edits.text();
    const int height = rowHeight();
    const int ascent = fontMetrics().ascent();
    const qint64 left = margin - horizontalScrollBar()->value();
    const std::size_t selStart = selectionStart();
    const std::size_t selEnd = selectionEnd();
    const QColor textColor = palette().color(QPalette::Text);
    const QColor selectedColor = palette().color(QPalette::HighlightedText);
    const QBrush highlight = palette().brush(QPalette::Highlight);

    std::size_t row = static_cast<std::size_t>(verticalScrollBar()->value());
    for (auto y = static_cast<int>(rowY(row)); row < text.rowCount() && y < area.bottom() + 1; ++row, y += height) {
        if (y + height <= area.top())
            continue;
        const std::string_view bytes = text.row(row);
        const std::size_t start = text.rowStart(row);
        // Only the columns within the area to draw.
        std::size_t first = columnAt(row, area.left() - left);
        if (first > 0)
            --first;
        const qint64 firstX = left + xOf(row, first);
        std::size_t last = first;
        for (qint64 x = firstX; last < bytes.size() && x <= area.right(); ++last)
            x += m_glyphs->advance(static_cast<unsigned char>(bytes[last]));

        const auto clip = [&](std::size_t offset) { return std::clamp(offset, start + first, start + last) - start; };
        const std::size_t a = clip(selStart);
        const std::size_t b = clip(selEnd);
        const qint64 ax = firstX + m_glyphs->width(bytes.substr(first, a - first));
        const qint64 bx = ax + m_glyphs->width(bytes.substr(a, b - a));
        qint64 selectedRight = bx;
        if (selStart <= start + bytes.size() && selEnd > start + bytes.size())
            selectedRight += m_glyphs->advance(' '); // the line break is selected too
        if (selectedRight > ax && selEnd > start + first && selStart <= start + last)
            painter.fillRect(QRectF(ax, y, selectedRight - ax, height), highlight);
        const auto draw = [&](std::size_t from, std::size_t to, qint64 x, const QColor &color) {
            if (to <= from)
                return;
            painter.setPen(color);
            m_glyphs->draw(painter, QPointF(x, y + ascent), bytes.substr(from, to - from));
        };
        draw(first, a, firstX, textColor);
        draw(a, b, ax, selectedColor);
        draw(b, last, bx, textColor);
    }

    if (!m_preedit.isEmpty()) {
        // What the input method composes, underlined at the caret until it is committed.
        const QRect caret = caretRectAt(m_caret);
        const int width = fontMetrics().horizontalAdvance(m_preedit);
        painter.fillRect(QRect(caret.left(), caret.top(), width, caret.height()), palette().brush(QPalette::Base));
        painter.setPen(textColor);
        painter.drawText(QPoint(caret.left(), caret.top() + ascent), m_preedit);
        painter.drawLine(caret.left(), caret.bottom(), caret.left() + width, caret.bottom());
    }
    if (m_caretShown && m_preedit.isEmpty())
        painter.fillRect(caretRectAt(m_caret), textColor);
    if (m_dropShown)
        painter.fillRect(caretRectAt(m_dropCaret), textColor);
}

} // namespace platform
