#include "byte_text_area.h"

#include "byte_glyphs.h"
#include "byte_text_area_accessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <climits>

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
    for (std::size_t row = 0; row < text.rowCount(); ++row)
        piece(text.row(row));
}

void ByteTextArea::takeBytes(std::string bytes)
{
    Step(*this).replaceBytes(std::move(bytes));
}

void ByteTextArea::Step::replaceText(ByteLines text)
{
    if (m_area.m_edits.replaceAll(std::move(text), m_recorded)) {
        m_recorded = true;
        m_area.textReplaced();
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

void ByteTextArea::textReplaced()
{
    m_places.clear();
    measureWidest();
    m_goalX = -1;
    // As after a newly set text: the caret at the start, the view at the top.
    m_caret = m_anchor = 0;
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    restartBlink();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&changed);
    }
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
    setSelection(snapped(*caret), snapped(*caret));
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&changed);
    }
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
    m_anchor = 0;
    m_caret = m_edits.text().size();
    viewport()->update();
    updateSelectionClipboard();
}

void ByteTextArea::setSelection(std::size_t anchor, std::size_t caret)
{
    const bool moved = caret != m_caret || anchor != m_anchor;
    m_anchor = snapped(anchor);
    m_caret = snapped(caret);
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
    if (moved && QAccessible::isActive()) {
        QAccessibleTextCursorEvent event(this, static_cast<int>(characterOf(m_caret)));
        QAccessible::updateAccessibility(&event);
        if (hasSelection()) {
            QAccessibleTextSelectionEvent selection(this, static_cast<int>(characterOf(selectionStart())),
                                                    static_cast<int>(characterOf(selectionEnd())));
            QAccessible::updateAccessibility(&selection);
        }
    }
}

// --- Moving the caret ----------------------------------------------------------------------------------------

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

std::size_t ByteTextArea::rowMove(std::size_t offset, long rows) const
{
    const ByteLines &text = m_edits.text();
    const std::size_t row = text.rowOf(offset);
    const long last = static_cast<long>(text.rowCount()) - 1;
    const long to = static_cast<long>(row) + rows;
    if (to < 0)
        return 0;
    if (to > last)
        return text.size();
    const auto target = static_cast<std::size_t>(to);
    return text.rowStart(target) + columnAt(target, m_goalX);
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
        const bool vertical = move.key == QKeySequence::MoveToNextLine ||
                              move.key == QKeySequence::MoveToPreviousLine ||
                              move.key == QKeySequence::MoveToNextPage || move.key == QKeySequence::MoveToPreviousPage;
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
            to = rowMove(m_caret, 1);
            break;
        case QKeySequence::MoveToPreviousLine:
            to = rowMove(m_caret, -1);
            break;
        case QKeySequence::MoveToNextPage:
            to = rowMove(m_caret, visibleRows());
            break;
        case QKeySequence::MoveToPreviousPage:
            to = rowMove(m_caret, -visibleRows());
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
        moveCaret(to, selecting);
        if (vertical)
            m_goalX = goal;
        else
            m_goalX = -1;
        return true;
    }
    return false;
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
        for (const MoveKey &move : moveKeys)
            own = own || key->matches(move.key) || key->matches(move.selecting);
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

void ByteTextArea::mousePressEvent(QMouseEvent *event)
{
    const std::size_t at = offsetAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        m_goalX = -1;
        if (event->modifiers() & Qt::ShiftModifier) {
            moveCaret(at, true);
        } else if (hasSelection() && at >= selectionStart() && at < selectionEnd()) {
            m_maybeDrag = true;
            m_pressAt = event->position().toPoint();
        } else {
            setSelection(at, at);
        }
        m_selecting = !m_maybeDrag;
    } else if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        setSelection(at, at);
        insertFromMimeData(QApplication::clipboard()->mimeData(QClipboard::Selection));
    }
}

void ByteTextArea::mouseMoveEvent(QMouseEvent *event)
{
    if (m_maybeDrag) {
        if ((event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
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
    if (m_selecting && (event->buttons() & Qt::LeftButton))
        moveCaret(offsetAt(event->position().toPoint()), true);
}

void ByteTextArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_maybeDrag) {
        const std::size_t at = offsetAt(event->position().toPoint());
        setSelection(at, at);
    }
    m_maybeDrag = false;
    m_selecting = false;
    updateSelectionClipboard();
}

void ByteTextArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    std::size_t start = offsetAt(event->position().toPoint());
    if (!isWordByte(start) && start > 0 && isWordByte(start - 1))
        --start;
    if (!isWordByte(start))
        return;
    std::size_t end = start;
    while (start > 0 && isWordByte(start - 1))
        --start;
    while (isWordByte(end))
        ++end;
    setSelection(start, end);
    updateSelectionClipboard();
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
    // The words of the toolkit's own text edits, so that the toolkit's translations name them in the user's
    // language as in every other text field.
    const auto caption = [](const char *text) { return QCoreApplication::translate("QWidgetTextControl", text); };
    const QMimeData *clipboard = QApplication::clipboard()->mimeData();
    add(caption("&Undo"), QKeySequence::Undo, m_edits.canUndo(), &ByteTextArea::undo);
    add(caption("&Redo"), QKeySequence::Redo, m_edits.canRedo(), &ByteTextArea::redo);
    menu->addSeparator();
    add(caption("Cu&t"), QKeySequence::Cut, hasSelection(), &ByteTextArea::cut);
    add(caption("&Copy"), QKeySequence::Copy, hasSelection(), &ByteTextArea::copy);
    add(caption("&Paste"), QKeySequence::Paste, clipboard && clipboard->hasText(), &ByteTextArea::paste);
    add(caption("Delete"), QKeySequence::UnknownKey, hasSelection(), &ByteTextArea::deleteSelection);
    menu->addSeparator();
    add(caption("Select All"), QKeySequence::SelectAll, !m_edits.text().empty(), &ByteTextArea::selectAll);
    return menu;
}

void ByteTextArea::contextMenuEvent(QContextMenuEvent *event)
{
    const std::unique_ptr<QMenu> menu = makeContextMenu();
    menu->exec(event->globalPos());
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
    if (inside && event->dropAction() == Qt::MoveAction) {
        // Moved within the area: out of its place, into the new one.
        const std::size_t length = selectionEnd() - selectionStart();
        if (at > selectionEnd())
            at -= length;
        deleteSelection();
    }
    setSelection(at, at);
    insertShown(text, EditKind::Other);
    m_edits.closeStep();
    event->acceptProposedAction();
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
    return std::max(1, fontMetrics().lineSpacing());
}

int ByteTextArea::visibleRows() const
{
    return std::max(1, (viewport()->height() - margin) / rowHeight());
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

qint64 ByteTextArea::xOf(std::size_t row, std::size_t column) const
{
    const std::string_view bytes = m_edits.text().row(row);
    column = std::min(column, bytes.size());
    constexpr std::size_t longRow = 4096; // shorter rows cost less to add up than to look up
    if (column < longRow)
        return m_glyphs->width(bytes.substr(0, column));
    ColumnPlace from{row, 0, 0};
    for (const ColumnPlace &place : m_places) {
        if (place.row == row && place.column <= column && place.column > from.column)
            from = place;
    }
    const qint64 x = from.x + m_glyphs->width(bytes.substr(from.column, column - from.column));
    rememberPlace(row, column, x);
    return x;
}

std::size_t ByteTextArea::columnAt(std::size_t row, qint64 x) const
{
    const std::string_view bytes = m_edits.text().row(row);
    ColumnPlace from{row, 0, 0};
    for (const ColumnPlace &place : m_places) {
        if (place.row == row && place.x <= x && place.column > from.column)
            from = place;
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
    const qint64 y = margin + (static_cast<qint64>(row) - verticalScrollBar()->value()) * rowHeight();
    const auto clamp = [](qint64 v) { return static_cast<int>(std::clamp<qint64>(v, -100000, 1000000)); };
    return QRect(clamp(x), clamp(y), 1, rowHeight());
}

std::size_t ByteTextArea::offsetAt(QPoint point) const
{
    const ByteLines &text = m_edits.text();
    const qint64 row = verticalScrollBar()->value() + (point.y() - margin) / rowHeight() - (point.y() < margin ? 1 : 0);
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

void ByteTextArea::measureWidest()
{
    const ByteLines &text = m_edits.text();
    m_widest = 0;
    m_widestRow = 0;
    const qint64 widestAdvance = m_glyphs->widestAdvance();
    const std::size_t rows = text.rowCount();
    for (std::size_t row = 0; row < rows; ++row) {
        const std::string_view bytes = text.row(row);
        // A row too short to be wider than the widest so far needs no adding up.
        if (static_cast<qint64>(bytes.size()) * widestAdvance <= m_widest)
            continue;
        if (const qint64 width = m_glyphs->width(bytes); width > m_widest) {
            m_widest = width;
            m_widestRow = row;
        }
    }
}

void ByteTextArea::updateScrollBars()
{
    const auto rows = static_cast<qint64>(m_edits.text().rowCount());
    QScrollBar *vertical = verticalScrollBar();
    vertical->setRange(0, static_cast<int>(std::clamp<qint64>(rows - visibleRows(), 0, INT_MAX)));
    vertical->setPageStep(visibleRows());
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
    if (row < vertical->value())
        vertical->setValue(static_cast<int>(row));
    else if (row >= vertical->value() + visibleRows())
        vertical->setValue(static_cast<int>(row - visibleRows() + 1));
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
    for (int y = margin; row < text.rowCount() && y < area.bottom() + 1; ++row, y += height) {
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
