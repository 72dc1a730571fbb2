#include "byte_text_area.h"

#include "byte_glyphs.h"
#include "byte_text_area_accessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QtMath>

#include <algorithm>
#include <climits>
#include <future>
#include <thread>

namespace platform {

namespace {

constexpr int margin = 4; // between the frame and the text, as text areas keep it

enum class HistoryKey
{
    None,
    Undo,
    Redo
};

HistoryKey historyKey(const QKeyEvent *event)
{
    const QKeyCombination combination = event->keyCombination();
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier && combination.key() == Qt::Key_Z)
        return HistoryKey::Undo;
    if ((modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && combination.key() == Qt::Key_Z) ||
        (modifiers == Qt::ControlModifier && combination.key() == Qt::Key_Y))
        return HistoryKey::Redo;
    return HistoryKey::None;
}

constexpr QKeySequence::StandardKey editingKeys[] = {
    QKeySequence::Copy,
    QKeySequence::Cut,
    QKeySequence::Paste,
    QKeySequence::SelectAll,
    QKeySequence::Delete,
    QKeySequence::DeleteEndOfWord,
    QKeySequence::DeleteStartOfWord,
    QKeySequence::Backspace,
    QKeySequence::InsertParagraphSeparator,
    QKeySequence::InsertLineSeparator,
};

bool isTypedText(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty() || text.front() < QLatin1Char(' ') || text.front() == QChar(0x7F))
        return false;
    // Ctrl with a letter is a command; Ctrl with Alt is AltGr on some desktops, which types.
    return (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != Qt::ControlModifier;
}

} // namespace

ByteTextArea::ByteTextArea(const VisibleByteMap &map, QWidget *parent)
    : QAbstractScrollArea(parent), m_map(map), m_glyphs(std::make_unique<ByteGlyphs>(map, font()))
{
    installByteTextAreaAccessibility();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(20);
    updateScrollBars();
}

ByteTextArea::~ByteTextArea() = default;

void ByteTextArea::forEachPiece(const std::function<void(std::string_view)> &piece) const
{
    const ByteLines &text = m_edits.text();
    text.forEachRow(0, text.rowCount(), piece);
}

void ByteTextArea::takeBytes(std::string bytes)
{
    Step(*this).replaceBytes(std::move(bytes));
}

void ByteTextArea::Step::replaceText(ByteLines text)
{
    const std::size_t charactersBefore = m_area.characterOf(m_area.m_edits.text().size());
    if (m_area.m_edits.replaceAll(std::move(text), m_recorded)) {
        m_recorded = true;
        m_area.textReplaced(charactersBefore);
    }
}

void ByteTextArea::appendLine(QString &text, std::string_view line) const
{
    const qsizetype start = text.size();
    text.resize(start + static_cast<qsizetype>(line.size()));
    QChar *out = text.data() + start;
    for (const char byte : line)
        *out++ = QChar(m_map.toVisible(static_cast<unsigned char>(byte)));
}

std::string ByteTextArea::fromDisplay(QStringView text) const
{
    std::string result;
    result.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n')) {
            result += "\r\n";
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            result += '?';
            ++i;
        } else {
            result += static_cast<char>(m_map.toByte(c.unicode()));
        }
    }
    return result;
}

ByteLines ByteTextArea::linesOfText(QStringView text) const
{
    ByteLines result;
    result.reserve(static_cast<std::size_t>(text.size()));
    std::string row;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator) {
            result.append(row);
            result.appendBreak();
            row.clear();
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            row += '?';
            ++i;
        } else {
            row += static_cast<char>(m_map.toByte(c.unicode()));
        }
    }
    result.append(row);
    return result;
}

ByteLines ByteTextArea::linesOfShown(QStringView shown) const
{
    ByteLines result;
    result.reserve(static_cast<std::size_t>(shown.size()));
    std::string row;
    for (qsizetype start = 0;;) {
        qsizetype end = shown.indexOf(QLatin1Char('\n'), start);
        const bool last = end < 0;
        if (last)
            end = shown.size();
        row = fromDisplay(shown.sliced(start, end - start));
        result.append(row);
        if (last)
            return result;
        result.appendBreak();
        start = end + 1;
    }
}

QString ByteTextArea::shownText(std::size_t from, std::size_t to) const
{
    const ByteLines &text = m_edits.text();
    QString shown;
    shown.reserve(static_cast<qsizetype>(to - from));
    for (std::size_t row = text.rowOf(from); from < to; ++row) {
        const std::size_t end = std::min(to, text.rowEnd(row));
        appendLine(shown, std::string_view(text.bytes()).substr(from, end - from));
        if (end == to)
            break;
        shown.append(QLatin1Char('\n'));
        from = text.rowStart(row + 1);
    }
    return shown;
}

// --- Editing -------------------------------------------------------------------------------------------------

std::size_t ByteTextArea::snapped(std::size_t offset) const
{
    offset = std::min(offset, m_edits.text().size());
    if (offset > 0 && m_edits.text().isBreakAt(offset - 1))
        ++offset; // never between the two bytes of a line break
    return offset;
}

void ByteTextArea::applyEdit(std::size_t offset, std::size_t length, const ByteLines &with, EditKind kind)
{
    const ByteLines &text = m_edits.text();
    const std::size_t rowsBefore = text.rowCount();
    const std::size_t row = text.rowOf(offset);
    const std::size_t lastRowBefore = text.rowOf(offset + length);
    const qint64 removedWidth = m_glyphs->width(std::string_view(text.bytes()).substr(offset, length));
    const QString removedShown = QAccessible::isActive() ? shownText(offset, offset + length) : QString();
    const std::size_t character = characterOf(offset);
    m_edits.edit(offset, length, with, kind);

    if (text.rowCount() == rowsBefore && lastRowBefore == row && text.rowEnd(row) >= offset + with.size()) {
        // Within one row: what lies before the change keeps its place.
        std::erase_if(m_places, [&](const ColumnPlace &place) {
            return place.row == row && text.rowStart(row) + place.column > offset;
        });
        if (row == m_widestRow) {
            m_widest += m_glyphs->width(with.bytes()) - removedWidth;
        } else if (const qint64 width = xOf(row, text.rowEnd(row) - text.rowStart(row)); width > m_widest) {
            m_widest = width;
            m_widestRow = row;
        }
    } else {
        m_places.clear();
        if (m_widestRow >= row && m_widestRow <= lastRowBefore) {
            measureWidest();
        } else {
            if (m_widestRow > lastRowBefore)
                m_widestRow = m_widestRow + text.rowCount() - rowsBefore;
            for (std::size_t r = row; r <= text.rowOf(offset + with.size()); ++r) {
                if (const qint64 width = m_glyphs->width(text.row(r)); width > m_widest) {
                    m_widest = width;
                    m_widestRow = r;
                }
            }
        }
    }
    updateScrollBars();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent update(this, static_cast<int>(character), removedShown,
                                          shownText(offset, offset + with.size()));
        QAccessible::updateAccessibility(&update);
    }
    emit textChanged();
}

void ByteTextArea::replaceSelection(const ByteLines &with, EditKind kind)
{
    const std::size_t start = selectionStart();
    const std::size_t length = selectionEnd() - start;
    if (length == 0 && with.empty())
        return;
    applyEdit(start, length, with, length > 0 && kind != EditKind::Typing ? EditKind::Other : kind);
    const std::size_t caret = snapped(start + with.size());
    m_goalX = -1;
    setSelection(caret, caret);
}

void ByteTextArea::insertShown(const QString &text, EditKind kind)
{
    replaceSelection(linesOfText(text), kind);
}

void ByteTextArea::deleteSelection()
{
    replaceSelection(ByteLines(), EditKind::Other);
}

void ByteTextArea::announceChange(std::size_t offset, std::size_t removedCharacters, std::size_t insertedBytes)
{
    if (!QAccessible::isActive())
        return;
    // What went is no longer at hand as text: spaces of its length stand for it, as in Qt's own text edits.
    QAccessibleTextUpdateEvent update(this, static_cast<int>(characterOf(offset)),
                                      QString(static_cast<qsizetype>(removedCharacters), QLatin1Char(' ')),
                                      shownText(offset, offset + insertedBytes));
    QAccessible::updateAccessibility(&update);
}

void ByteTextArea::announceSelection(bool caretMoved, bool selectionChanged)
{
    if (!QAccessible::isActive())
        return;
    if (caretMoved) {
        QAccessibleTextCursorEvent event(this, static_cast<int>(characterOf(m_caret)));
        QAccessible::updateAccessibility(&event);
    }
    // A selection that went away is a change too: readers stop saying the text is selected.
    if (selectionChanged) {
        QAccessibleTextSelectionEvent selection(this, static_cast<int>(characterOf(selectionStart())),
                                                static_cast<int>(characterOf(selectionEnd())));
        QAccessible::updateAccessibility(&selection);
    }
}

void ByteTextArea::textReplaced(std::size_t charactersBefore)
{
    m_places.clear();
    measureWidest();
    m_goalX = -1;
    m_pageY.reset();
    // As after a newly set text: the caret at the start, the view at the top.
    const bool caretMoved = m_caret != 0;
    const bool hadSelection = hasSelection();
    m_caret = m_anchor = 0;
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    restartBlink();
    viewport()->update();
    announceChange(0, charactersBefore, m_edits.text().size());
    announceSelection(caretMoved, hadSelection);
    emit textChanged();
}

void ByteTextArea::afterHistoryMove(std::optional<std::size_t> caret)
{
    if (!caret)
        return;
    m_places.clear();
    measureWidest();
    m_goalX = -1;
    updateScrollBars();
    const ByteEdits::Change &change = m_edits.lastMove();
    announceChange(change.offset, change.removed - change.removedBreaks, change.inserted);
    setSelection(snapped(*caret), snapped(*caret));
    viewport()->update();
    emit textChanged();
}

void ByteTextArea::undo()
{
    afterHistoryMove(m_edits.undo());
}

void ByteTextArea::redo()
{
    afterHistoryMove(m_edits.redo());
}

// --- Clipboard and drops -------------------------------------------------------------------------------------

QMimeData *ByteTextArea::selectionMimeData() const
{
    // Copy, cut and drag carry the area's characters exactly, a no-break space included, with LF between lines.
    auto *mime = new QMimeData; // the clipboard or the drag takes ownership
    const std::size_t start = selectionStart();
    mime->setText(shownText(start, selectionEnd()));
    return mime;
}

void ByteTextArea::copy() const
{
    if (hasSelection())
        QApplication::clipboard()->setMimeData(selectionMimeData());
}

void ByteTextArea::cut()
{
    if (!hasSelection())
        return;
    copy();
    deleteSelection();
}

void ByteTextArea::paste()
{
    insertFromMimeData(QApplication::clipboard()->mimeData());
}

bool ByteTextArea::insertFromMimeData(const QMimeData *source)
{
    // The area holds text alone: data without text (an empty clipboard, a picture, a link) brings nothing.
    if (!source || !source->hasText())
        return false;
    insertShown(source->text(), EditKind::Other);
    m_edits.closeStep();
    return true;
}

void ByteTextArea::updateSelectionClipboard() const
{
    QClipboard *clipboard = QApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setMimeData(selectionMimeData(), QClipboard::Selection);
}

void ByteTextArea::selectAll()
{
    const bool caretMoved = m_caret != m_edits.text().size();
    const bool selectionChanged = selectionStart() != 0 || selectionEnd() != m_edits.text().size();
    m_anchor = 0;
    m_caret = m_edits.text().size();
    viewport()->update();
    updateSelectionClipboard();
    announceSelection(caretMoved, selectionChanged);
}

void ByteTextArea::setSelection(std::size_t anchor, std::size_t caret)
{
    const std::size_t caretBefore = m_caret;
    const std::size_t startBefore = selectionStart();
    const std::size_t endBefore = selectionEnd();
    m_pageY.reset();
    m_anchor = snapped(anchor);
    m_caret = snapped(caret);
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
    const bool selectionChanged = (startBefore != endBefore || hasSelection()) &&
                                  (startBefore != selectionStart() || endBefore != selectionEnd());
    announceSelection(m_caret != caretBefore, selectionChanged);
}

// --- Keys, the input method, the mouse ------------------------------------------------------------------------

bool ByteTextArea::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The history keys, the editing keys and typed text belong to the area, ahead of any shortcut of the window.
        auto *key = static_cast<QKeyEvent *>(event);
        // Text typed with Alt is left to the window: Alt with a letter opens its menus.
        const bool plainTyping = isTypedText(key) && !(key->modifiers() & (Qt::AltModifier | Qt::ControlModifier));
        bool own = historyKey(key) != HistoryKey::None || plainTyping;
        own = own || isMoveKey(key);
        for (const QKeySequence::StandardKey editing : editingKeys)
            own = own || key->matches(editing);
        if (own) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void ByteTextArea::keyPressEvent(QKeyEvent *event)
{
    switch (historyKey(event)) {
    case HistoryKey::Undo:
        undo();
        return;
    case HistoryKey::Redo:
        redo();
        return;
    case HistoryKey::None:
        break;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::DeleteEndOfWord) || event->matches(QKeySequence::DeleteStartOfWord)) {
        if (!hasSelection()) {
            const bool forward = event->matches(QKeySequence::DeleteEndOfWord);
            m_anchor = m_caret;
            m_caret = forward ? nextWord(m_caret) : previousWord(m_caret);
        }
        deleteSelection();
    } else if (event->key() == Qt::Key_Delete && !(event->modifiers() & ~Qt::KeypadModifier)) {
        if (hasSelection()) {
            deleteSelection();
        } else if (m_caret < m_edits.text().size()) {
            const std::size_t next = nextPosition(m_caret);
            applyEdit(m_caret, next - m_caret, ByteLines(), EditKind::DeleteForward);
            setSelection(m_caret, m_caret);
        }
    } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
        if (hasSelection()) {
            deleteSelection();
        } else if (m_caret > 0) {
            const std::size_t previous = previousPosition(m_caret);
            applyEdit(previous, m_caret - previous, ByteLines(), EditKind::DeleteBackward);
            setSelection(previous, previous);
        }
    } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
               !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
        ByteLines lineBreak;
        lineBreak.appendBreak();
        replaceSelection(lineBreak, EditKind::LineBreak);
    } else if (handleMove(event)) {
    } else if (isTypedText(event)) {
        insertShown(event->text(), EditKind::Typing);
    } else {
        event->ignore();
        return;
    }
    event->accept();
}

void ByteTextArea::inputMethodEvent(QInputMethodEvent *event)
{
    if (event->replacementLength() > 0 || event->replacementStart() != 0) {
        // The input method corrects characters beside the caret, counted in the caret's row.
        const ByteLines &text = m_edits.text();
        const std::size_t row = text.rowOf(m_caret);
        const auto start = static_cast<long long>(m_caret) + event->replacementStart();
        const auto from = static_cast<std::size_t>(std::clamp<long long>(
            start, static_cast<long long>(text.rowStart(row)), static_cast<long long>(text.rowEnd(row))));
        const std::size_t to = std::min(text.rowEnd(row), from + static_cast<std::size_t>(event->replacementLength()));
        m_anchor = from;
        m_caret = to;
    }
    if (!event->commitString().isEmpty() || event->replacementLength() > 0)
        insertShown(event->commitString(), EditKind::Typing);
    m_preedit = event->preeditString();
    viewport()->update();
    event->accept();
}

QVariant ByteTextArea::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const ByteLines &text = m_edits.text();
    const std::size_t row = text.rowOf(m_caret);
    // The input method looks at the caret's row, at most a stretch of it around the caret.
    constexpr std::size_t around = 1024;
    const std::size_t from = std::max(text.rowStart(row), m_caret > around ? m_caret - around : 0);
    const std::size_t to = std::min(text.rowEnd(row), m_caret + around);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return caretRectAt(m_caret).translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImSurroundingText:
        return shownText(from, to);
    case Qt::ImCursorPosition:
        return static_cast<int>(m_caret - from);
    case Qt::ImAnchorPosition:
        return static_cast<int>(std::clamp(m_anchor, from, to) - from);
    case Qt::ImCurrentSelection: {
        const std::size_t start = selectionStart();
        return shownText(start, snapped(std::min(selectionEnd(), start + around)));
    }
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

std::unique_ptr<QMenu> ByteTextArea::makeContextMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    const auto add = [&](const QString &caption, QKeySequence::StandardKey key, bool enabled, auto slot) {
        const QString shortcut = key == QKeySequence::UnknownKey
                                     ? QString()
                                     : QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
        QAction *action = menu->addAction(caption + shortcut);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
    };
    const QMimeData *clipboard = QApplication::clipboard()->mimeData();
    add(tr("&Undo"), QKeySequence::Undo, m_edits.canUndo(), &ByteTextArea::undo);
    add(tr("&Redo"), QKeySequence::Redo, m_edits.canRedo(), &ByteTextArea::redo);
    menu->addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, hasSelection(), &ByteTextArea::cut);
    add(tr("&Copy"), QKeySequence::Copy, hasSelection(), &ByteTextArea::copy);
    add(tr("&Paste"), QKeySequence::Paste, clipboard && clipboard->hasText(), &ByteTextArea::paste);
    add(tr("Delete"), QKeySequence::UnknownKey, hasSelection(), &ByteTextArea::deleteSelection);
    menu->addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll, !m_edits.text().empty(), &ByteTextArea::selectAll);
    return menu;
}

void ByteTextArea::contextMenuEvent(QContextMenuEvent *event)
{
    const std::unique_ptr<QMenu> menu = makeContextMenu();
    menu->exec(event->globalPos());
}

void ByteTextArea::focusInEvent(QFocusEvent *event)
{
    restartBlink();
    QAbstractScrollArea::focusInEvent(event);
}

void ByteTextArea::focusOutEvent(QFocusEvent *event)
{
    m_blink.stop();
    m_caretShown = false;
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void ByteTextArea::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        m_glyphs = std::make_unique<ByteGlyphs>(m_map, font());
        m_places.clear();
        measureWidest();
        updateScrollBars();
    }
    QAbstractScrollArea::changeEvent(event);
}

void ByteTextArea::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_autoScroll.timerId()) {
        autoScroll();
        return;
    }
    if (event->timerId() != m_blink.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    // While the area waits for the user, only the caret changes: its rectangle alone is drawn again.
    m_caretShown = !m_caretShown;
    updateCaret();
}

void ByteTextArea::restartBlink()
{
    m_caretShown = hasFocus();
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
    updateCaret();
}

void ByteTextArea::updateCaret()
{
    viewport()->update(caretRectAt(m_caret).adjusted(-1, 0, 1, 0));
}

// --- Where things show ----------------------------------------------------------------------------------------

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

std::size_t ByteTextArea::characterOf(std::size_t offset) const
{
    return offset - m_edits.text().rowOf(offset); // each line break before it is one character of two bytes
}

std::size_t ByteTextArea::offsetOfCharacter(std::size_t character) const
{
    const ByteLines &text = m_edits.text();
    // The last row whose first character is at or before `character`.
    std::size_t low = 0;
    std::size_t high = text.rowCount() - 1;
    while (low < high) {
        const std::size_t middle = (low + high + 1) / 2;
        if (text.rowStart(middle) - middle <= character)
            low = middle;
        else
            high = middle - 1;
    }
    return std::min(character + low, text.rowEnd(low));
}

namespace {

struct WidestRow
{
    qint64 width = 0;
    std::size_t row = 0;
};

// The first of the widest rows from `from` up to `to`.
WidestRow widestIn(const ByteLines &text, const ByteGlyphs &glyphs, std::size_t from, std::size_t to)
{
    WidestRow widest{0, from};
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

} // namespace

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
        others.push_back(std::async(std::launch::async, widestIn, std::cref(text), std::cref(*m_glyphs), bounds[part],
                                    bounds[part + 1]));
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
