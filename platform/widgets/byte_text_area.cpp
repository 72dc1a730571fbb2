/*
 * Keeps an editable text as bytes and turns keys, input method events, menu choices and whole-text
 * replacements into changes of it. A change reaches m_edits, which holds the text and its undo
 * history, through applyEdit(), Step::replaceText() or undo() and redo(). Afterwards what is
 * derived from the text (the remembered places, the widest row, the scroll ranges) is brought up
 * to date, accessibility clients are told and textChanged() is emitted. Caret and anchor are byte
 * offsets, while accessibility counts characters, so characterOf() and offsetOfCharacter()
 * translate between the two. Old widths, counts and text have to be read before m_edits changes.
 */
#include "platform/widgets/byte_text_area.h"

#include "platform/widgets/byte_glyphs.h"
#include "platform/widgets/byte_text_area_accessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>

namespace platform {

namespace {

enum class HistoryKey
{
    None,
    Undo,
    Redo
};

// Compares the modifiers exactly, apart from the keypad flag, so Ctrl+Alt+Z or Ctrl+Shift+Y gives
// None. Both event() and keyPressEvent() ask here, which keeps the keys claimed from the window
// the same as the keys acted on.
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

// Keys that event() claims ahead of the window's shortcuts. keyPressEvent() makes its own tests,
// so a new editing key has to be added in both places, or a window shortcut on the same key wins.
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

// Judges by the first character: control characters, Tab and Return among them, and 0x7F are not
// typed text. Of the modifiers, Ctrl without Alt rules typing out; Alt alone or Ctrl with Alt
// passes.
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
    // Qt no longer fills the viewport with the Base colour before a paint, so the painting has to
    // cover the background itself.
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(20);
    updateScrollBars();
}

// Defined here, where byte_glyphs.h makes ByteGlyphs a complete type, as deleting it through the
// unique_ptr requires.
ByteTextArea::~ByteTextArea() = default;

// The rows come in order as views into the stored bytes, without a copy; a caller that keeps a
// view must not use it after the text has changed.
void ByteTextArea::forEachPiece(const std::function<void(std::string_view)> &piece) const
{
    const ByteLines &text = m_edits.text();
    text.forEachRow(0, text.rowCount(), piece);
}

void ByteTextArea::takeBytes(std::string bytes)
{
    Step(*this).replaceBytes(std::move(bytes));
}

// The first replacement that takes effect sets m_recorded, and later ones through the same Step
// pass it on, so that they join the undo step already made. When replaceAll() returns false,
// nothing is refreshed, announced or signalled.
void ByteTextArea::Step::replaceText(ByteLines text, std::optional<WidestRow> widest)
{
    // Counted first, because the old text can no longer be asked once replaceAll() has run.
    const std::size_t charactersBefore = m_area.characterOf(m_area.m_edits.text().size());
    if (m_area.m_edits.replaceAll(std::move(text), m_recorded)) {
        m_recorded = true;
        m_area.textReplaced(charactersBefore, widest);
    }
}

// --- Editing -------------------------------------------------------------------------------------------------

std::size_t ByteTextArea::snapped(std::size_t offset) const
{
    // An offset past the end becomes the end. With a break in bytes 2 and 3, offset 3 finds a
    // break starting at 2 and moves on to 4, while 2 and 4 stay as they are.
    offset = std::min(offset, m_edits.text().size());
    if (offset > 0 && m_edits.text().isBreakAt(offset - 1))
        ++offset; // never between the two bytes of a line break
    return offset;
}

// Replaces `length` bytes at `offset` and repairs the derived state at a cost that suits the
// change: a change inside one row keeps most of it, one that touches breaks drops more. Caret and
// anchor are left alone, so the caller has to place them with setSelection() afterwards, since
// they may lie beyond the new end.
void ByteTextArea::applyEdit(std::size_t offset, std::size_t length, const ByteLines &with, EditKind kind)
{
    const ByteLines &text = m_edits.text();
    const std::size_t rowsBefore = text.rowCount();
    const std::size_t row = text.rowOf(offset);
    const std::size_t lastRowBefore = text.rowOf(offset + length);
    // Width, shown text and character position are taken before the edit, while the bytes that go
    // are still there. `text` is a reference to the live text, so after edit() the same calls
    // answer for the new one.
    const qint64 removedWidth = m_glyphs->width(std::string_view(text.bytes()).substr(offset, length));
    const QString removedShown = QAccessible::isActive() ? shownText(offset, offset + length) : QString();
    const std::size_t character = characterOf(offset);
    m_edits.edit(offset, length, with, kind);

    // An equal row count is not enough: removing one break and inserting another keeps the count
    // but changes two rows. So the removed bytes must have ended in the row they began in, and the
    // inserted ones must end in it too.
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
        // The widest row was among those changed or joined, so its width says nothing any more and
        // all rows have to be compared again.
        if (m_widestRow >= row && m_widestRow <= lastRowBefore) {
            measureWidest();
        } else {
            // A widest row below the change keeps its width but moves with the row count: with row
            // 10 widest and 20 rows becoming 22, it is now row 12. Adding before subtracting keeps
            // the unsigned sum from wrapping when rows were removed.
            if (m_widestRow > lastRowBefore)
                m_widestRow = m_widestRow + text.rowCount() - rowsBefore;
            // Rows outside the change cannot have grown, so it is enough to measure from the row
            // of the change to the row where the inserted bytes end.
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

// Without a selection this inserts at the caret; with nothing selected and nothing to insert it
// returns without an edit or a signal.
void ByteTextArea::replaceSelection(const ByteLines &with, EditKind kind)
{
    const std::size_t start = selectionStart();
    const std::size_t length = selectionEnd() - start;
    if (length == 0 && with.empty())
        return;
    // Replacing a selection counts as EditKind::Other, even for a line break, except that typing
    // over it stays Typing.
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

// Call it after the change. The bytes before `offset` are untouched, so characterOf() still gives
// the right position in the new text; the number of removed characters has to come from the
// caller.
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

// Runs once m_edits holds the new text. A caller that already knows the widest row passes it and
// saves measuring the whole text again; a wrong one would give a wrong horizontal range.
void ByteTextArea::textReplaced(std::size_t charactersBefore, std::optional<WidestRow> widest)
{
    m_places.clear();
    if (widest) {
        m_widest = widest->width;
        m_widestRow = widest->row;
    } else {
        measureWidest();
    }
    m_goalX = -1;
    m_pageY.reset();
    // As after a newly set text: the caret at the start, the view at the top.
    const bool caretMoved = m_caret != 0;
    // Read before caret and anchor are set to 0, since both answers depend on the old values.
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

// No caret means that there was nothing to undo or redo, and so nothing is announced or signalled.
// Otherwise the move may have touched any rows, so the places are dropped and the widest row is
// measured afresh.
void ByteTextArea::afterHistoryMove(std::optional<std::size_t> caret)
{
    if (!caret)
        return;
    m_places.clear();
    measureWidest();
    m_goalX = -1;
    updateScrollBars();
    const ByteEdits::Change &change = m_edits.lastMove();
    // A break is two bytes but one character, so 10 removed bytes holding 2 breaks are announced
    // as 8 characters.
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

// --- Selection -----------------------------------------------------------------------------------------------

void ByteTextArea::selectAll()
{
    // Sets the ends directly instead of through setSelection(), which would scroll to the caret at
    // the end of the text; here the view stays where it is.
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
    // A bare caret moving from 5 to 6 changes start and end too, but selects nothing before or
    // after, so it is announced as a caret move alone.
    const bool selectionChanged = (startBefore != endBefore || hasSelection()) &&
                                  (startBefore != selectionStart() || endBefore != selectionEnd());
    announceSelection(m_caret != caretBefore, selectionChanged);
}

// --- Keys, the input method, the mouse -----------------------------------------------------------------------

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
        // Accepting the override makes Qt send the key as an ordinary key press, which
        // keyPressEvent() then handles, instead of triggering a shortcut.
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
        // Without a selection, the word beside the caret is selected first and then deleted like
        // one. At the end or start of the text that range can be empty, and replaceSelection()
        // then does nothing.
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
            // Kept in a variable because m_caret still holds the old offset after applyEdit(), and
            // the caret belongs where the removed bytes began.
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
        // Left to the parent widget, as Qt passes on a key press that is ignored.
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
        // The sum is signed because the start may lie before the text. With the caret at 10 in a
        // row from 4 to 20, a start of -3 and a length of 3 select bytes 7 to 10; a start of -8 is
        // held at 4, so that no line break is replaced.
        const auto from = static_cast<std::size_t>(std::clamp<long long>(
            start, static_cast<long long>(text.rowStart(row)), static_cast<long long>(text.rowEnd(row))));
        const std::size_t to = std::min(text.rowEnd(row), from + static_cast<std::size_t>(event->replacementLength()));
        m_anchor = from;
        m_caret = to;
    }
    // An empty commit with a replacement length still runs, and deletes the range selected above.
    if (!event->commitString().isEmpty() || event->replacementLength() > 0)
        insertShown(event->commitString(), EditKind::Typing);
    // The text being composed stays outside m_edits until it is committed, so it makes no undo
    // step.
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
    // With the caret at 3000 in a row that starts at 0, the stretch begins at 1976 and the
    // reported cursor position is 1024. Surrounding text, cursor and anchor must all count from
    // this same `from`.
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
        // Cut to 1024 bytes, or one more where the cut would split a line break.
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
        // Text after a tab shows in the menu's shortcut column but registers no shortcut, so the
        // keys themselves still go through keyPressEvent().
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
        // The new glyphs have to come first: measureWidest() adds up their advances, and places
        // remembered for the old font no longer fit.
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

// Starts a new blink phase with the caret showing, so that it stays visible while it is being
// moved. Without focus it is hidden.
void ByteTextArea::restartBlink()
{
    m_caretShown = hasFocus();
    const int flash = QApplication::cursorFlashTime();
    // The flash time covers showing and hiding together, so 1000 ms means a toggle every 500. At
    // zero or less the timer stays off and the caret shows steadily.
    if (hasFocus() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
    updateCaret();
}

void ByteTextArea::updateCaret()
{
    // Covers the caret's present place only; whoever moves the caret has to repaint the old one,
    // as setSelection() does by updating the whole viewport.
    viewport()->update(caretRectAt(m_caret).adjusted(-1, 0, 1, 0));
}

// --- Characters and offsets ----------------------------------------------------------------------------------

std::size_t ByteTextArea::characterOf(std::size_t offset) const
{
    return offset - m_edits.text().rowOf(offset); // each line break before it is one character of two bytes
}

// The inverse of characterOf(), found by binary search over the rows. With rows starting at bytes
// 0 and 4, row 1 begins at character 4 - 1 = 3, so character 3 gives offset 4 and character 2
// gives offset 2, the end of row 0.
std::size_t ByteTextArea::offsetOfCharacter(std::size_t character) const
{
    const ByteLines &text = m_edits.text();
    // The last row whose first character is at or before `character`.
    std::size_t low = 0;
    // Relies on there being at least one row, as the unsigned subtraction would wrap otherwise.
    std::size_t high = text.rowCount() - 1;
    while (low < high) {
        // Rounded up, because `low = middle` would make no progress with two rows left if the
        // middle were rounded down.
        const std::size_t middle = (low + high + 1) / 2;
        if (text.rowStart(middle) - middle <= character)
            low = middle;
        else
            high = middle - 1;
    }
    // One byte is added back for each break before the row; a character beyond the text ends at
    // the end of the last row.
    return std::min(character + low, text.rowEnd(low));
}

} // namespace platform
