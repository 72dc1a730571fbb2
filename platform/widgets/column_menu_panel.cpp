/*
 * Lays out, paints and operates the columns of a ColumnMenu. Item indices, in the order of adding,
 * tie it together: layout() turns them into rectangles and columns, the mouse and key handlers
 * turn a position or a key into an index, and setHighlighted is the one place where the highlight
 * changes. The layout is computed on first use and kept until an item, the font or the style
 * changes. A choice is not carried out here but reported through itemChosen.
 */
#include "platform/widgets/column_menu_panel.h"

#include "platform/widgets/column_menu_caption.h"

#include <QAccessible>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <qdrawutil.h>

#include <algorithm>

namespace platform {

namespace {

// The room a bar between two columns takes: an etched line two pixels wide with space on either side.
constexpr int dividerWidth = 8;

// Plain letters pick items, as in any menu; Alt and Shift with a letter do the same.
bool isAccessLetterModifiers(Qt::KeyboardModifiers modifiers)
{
    // Digits typed on the numeric keypad carry this modifier, which would make the comparisons
    // below fail.
    modifiers &= ~Qt::KeypadModifier;
    return modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier || modifiers == Qt::AltModifier;
}

// The letter or digit a key stands for, from the key code so that Alt (which may leave the text empty)
// makes no difference; otherwise the key's text.
QChar keyCharacter(const QKeyEvent *event)
{
    const int key = event->key();
    // Qt gives these keys the codes of their characters, upper case for letters, so the code
    // converts directly: Key_O is 0x4F, which is 'O'.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return QChar(key);
    const QString text = event->text();
    return text.size() == 1 ? text[0].toUpper() : QChar();
}

} // namespace

ColumnMenuPanel::ColumnMenuPanel(ColumnMenuHost &host) : m_host(host)
{
    // Without tracking, moves would arrive only while a button is held, and the highlight could
    // not follow the pointer.
    setMouseTracking(true);
    // The menu hands every key to the panel first; the panel never takes the focus itself.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoMousePropagation);
}

void ColumnMenuPanel::addItem(QAction *item, bool startsNewColumn)
{
    // The two lists run in parallel: an index means the same item in both, so they must grow
    // together.
    m_items.append(item);
    m_startsColumn.append(startsNewColumn);
    // A new text can change the item's width, and with it the place of every column to its right.
    connect(item, &QAction::changed, this, &ColumnMenuPanel::invalidateLayout);
    invalidateLayout();
}

QRect ColumnMenuPanel::itemRect(int index) const
{
    const Layout &current = layout();
    return index >= 0 && index < current.items.size() ? current.items[index] : QRect();
}

QList<QRect> ColumnMenuPanel::dividerRects() const
{
    return layout().dividers;
}

int ColumnMenuPanel::itemAt(QPoint position) const
{
    const Layout &current = layout();
    for (int i = 0; i < current.items.size(); ++i) {
        if (current.items[i].contains(position))
            return i;
    }
    return -1;
}

void ColumnMenuPanel::setHighlighted(int index)
{
    // -1 is allowed and clears the highlight. Leaving early on an unchanged index keeps pointer
    // moves within one item from repeating the hover signal and the accessibility event.
    if (index < -1 || index >= m_items.size() || index == m_highlighted)
        return;
    if (m_highlighted >= 0)
        update(itemRect(m_highlighted));
    m_highlighted = index;
    if (index < 0)
        return;
    update(itemRect(index));
    m_items[index]->hover();
    if (QAccessible::isActive() && m_host.menu().isVisible()) {
        // The event goes out for the menu, with the item's index as the child, because an item has
        // no widget of its own that could report it.
        QAccessibleEvent focus(&m_host.menu(), QAccessible::Focus);
        focus.setChild(index);
        QAccessible::updateAccessibility(&focus);
    }
}

void ColumnMenuPanel::highlightFirstIfNone()
{
    if (m_highlighted < 0 && !m_items.isEmpty())
        setHighlighted(0);
}

bool ColumnMenuPanel::handleKey(const QKeyEvent *event)
{
    // From here on there is at least one item, which the first and last index and the wrapping in
    // moveVertically rely on.
    if (m_items.isEmpty())
        return false;
    switch (event->key()) {
    case Qt::Key_Down:
        moveVertically(1);
        return true;
    case Qt::Key_Up:
        moveVertically(-1);
        return true;
    case Qt::Key_Left:
        return moveAcross(-1);
    case Qt::Key_Right:
        return moveAcross(1);
    case Qt::Key_Home:
        setHighlighted(0);
        return true;
    case Qt::Key_End:
        setHighlighted(static_cast<int>(m_items.size()) - 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_highlighted >= 0)
            emit itemChosen(m_items[m_highlighted]);
        // Used up even when nothing is highlighted, so that the key does not reach the menu.
        return true;
    case Qt::Key_Space:
        // Space chooses nothing and keeps the menu open: only Enter or a click chooses. QMenu would close the
        // menu without a choice.
        return true;
    default:
        break;
    }
    if (!isAccessLetterModifiers(event->modifiers()))
        return false;
    const QChar letter = keyCharacter(event);
    if (letter.isNull())
        return false;
    const int index = itemWithAccessLetter(letter);
    if (index < 0)
        return false;
    // Highlighting comes first, so the item is already the highlighted one while receivers handle
    // itemChosen.
    setHighlighted(index);
    emit itemChosen(m_items[index]);
    return true;
}

QSize ColumnMenuPanel::sizeHint() const
{
    return layout().size;
}

void ColumnMenuPanel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const Layout &current = layout();
    for (int i = 0; i < current.items.size(); ++i) {
        if (!current.items[i].intersects(event->rect()))
            continue;
        QStyleOptionMenuItem option = m_host.itemStyleOption(m_items[i]);
        option.rect = current.items[i];
        option.menuRect = rect();
        if (i == m_highlighted)
            option.state |= QStyle::State_Selected;
        style()->drawControl(QStyle::CE_MenuItem, &option, &painter, &m_host.menu());
    }
    for (const QRect &divider : current.dividers) {
        // The line runs down the middle of the bar's space: a bar at x 100 covers 100 to 107, and
        // its centre is 103.
        const int x = divider.center().x();
        qDrawShadeLine(&painter, QPoint(x, divider.top()), QPoint(x, divider.bottom()), palette(), true, 1, 0);
    }
}

void ColumnMenuPanel::mouseMoveEvent(QMouseEvent *event)
{
    // Over a bar or below a short column the highlight stays where it was; it goes only when the
    // pointer leaves the panel.
    const int index = itemAt(event->position().toPoint());
    if (index >= 0)
        setHighlighted(index);
    event->accept();
}

void ColumnMenuPanel::mousePressEvent(QMouseEvent *event)
{
    const int index = itemAt(event->position().toPoint());
    if (index >= 0)
        setHighlighted(index);
    event->accept();
}

void ColumnMenuPanel::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // The item under the pointer at release counts, not the one that was pressed, so a user can
    // press, drag to another item and let go there. Releasing outside the items chooses nothing.
    const int index = itemAt(event->position().toPoint());
    if (index >= 0)
        emit itemChosen(m_items[index]);
}

void ColumnMenuPanel::leaveEvent(QEvent *event)
{
    clearHighlight();
    QWidget::leaveEvent(event);
}

void ColumnMenuPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        invalidateLayout();
    QWidget::changeEvent(event);
}

// Builds the layout in two passes, first grouping the indices into columns and then measuring and
// placing them. The reference it returns holds only until the next invalidateLayout, so do not
// keep it across a change to an item.
const ColumnMenuPanel::Layout &ColumnMenuPanel::layout() const
{
    if (m_layout)
        return *m_layout;
    Layout built;
    built.items.resize(m_items.size());
    built.columnOf.resize(m_items.size());
    for (int i = 0; i < m_items.size(); ++i) {
        // The first item opens a column whatever its flag says, so no column is ever empty. With
        // three items of which only the last is flagged, the columns are {0, 1} and {2}, and
        // columnOf is 0, 0, 1.
        if (built.columns.isEmpty() || m_startsColumn[i])
            built.columns.append(QList<int>());
        built.columns.last().append(i);
        built.columnOf[i] = static_cast<int>(built.columns.size()) - 1;
    }

    // Each item is as large as the style makes a menu item for its text; a column is as wide as its widest
    // item, and every item of it takes that width so that its highlight spans the column.
    int x = 0;
    int height = 0;
    // For columns 120 and 90 wide and 60 and 40 high, the bar starts at x 120, the second column
    // at 128, and the whole is 218 by 60.
    for (int column = 0; column < built.columns.size(); ++column) {
        if (column > 0) {
            // The height is still unknown and is filled in once all columns are measured.
            built.dividers.append(QRect(x, 0, dividerWidth, 0));
            x += dividerWidth;
        }
        int width = 0;
        int y = 0;
        for (const int i : built.columns[column]) {
            const QStyleOptionMenuItem option = m_host.itemStyleOption(m_items[i]);
            // Measured with the mnemonic flag, so that the '&' markers add no width.
            const QSize textSize(
                option.fontMetrics.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, option.text)
                    .width(),
                option.fontMetrics.height());
            const QSize size = style()->sizeFromContents(QStyle::CT_MenuItem, &option, textSize, &m_host.menu());
            built.items[i] = QRect(x, y, size.width(), size.height());
            width = std::max(width, size.width());
            y += size.height();
        }
        for (const int i : built.columns[column])
            built.items[i].setWidth(width);
        x += width;
        height = std::max(height, y);
    }
    for (QRect &divider : built.dividers)
        divider.setHeight(height);
    built.size = QSize(x, height);
    m_layout = std::move(built);
    return *m_layout;
}

void ColumnMenuPanel::invalidateLayout()
{
    // Must come first: whoever reacts to the calls below may ask for sizeHint, which has to
    // rebuild the layout rather than return the old one.
    m_layout.reset();
    updateGeometry();
    update();
    emit layoutChanged();
}

void ColumnMenuPanel::moveVertically(int step)
{
    if (m_highlighted < 0) {
        setHighlighted(step > 0 ? 0 : static_cast<int>(m_items.size()) - 1);
        return;
    }
    const Layout &current = layout();
    const QList<int> &column = current.columns[current.columnOf[m_highlighted]];
    const auto row = column.indexOf(m_highlighted);
    const auto count = column.size();
    // Adding count keeps the left side of % from going negative. In a column of four, Up from row
    // 0 gives (0 - 1 + 4) % 4 = 3, and Down from row 3 gives (3 + 1 + 4) % 4 = 0.
    setHighlighted(column[(row + step + count) % count]);
}

bool ColumnMenuPanel::moveAcross(int step)
{
    if (m_highlighted < 0)
        return false;
    const Layout &current = layout();
    const int from = current.columnOf[m_highlighted];
    const int to = from + step;
    if (to < 0 || to >= current.columns.size())
        return false;
    const auto row = current.columns[from].indexOf(m_highlighted);
    const QList<int> &target = current.columns[to];
    // From row 4 into a column of three items, this takes min(4, 2), the last one. As columns are
    // never empty, the index cannot fall below 0.
    setHighlighted(target[std::min(row, target.size() - 1)]);
    return true;
}

int ColumnMenuPanel::itemWithAccessLetter(QChar letter) const
{
    const QChar wanted = letter.toUpper();
    for (int i = 0; i < m_items.size(); ++i) {
        // Both sides are in upper case. An unmarked item gives a null character, which never
        // matches because handleKey turns null letters away. If two items share a letter, the
        // earlier one wins.
        if (markedAccessLetter(m_items[i]->text()) == wanted)
            return i;
    }
    return -1;
}

} // namespace platform
