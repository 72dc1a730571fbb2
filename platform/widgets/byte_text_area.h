#pragma once

#include "platform/core/byte_edits.h"
#include "platform/core/visible_bytes.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QMenu;
class QMimeData;

namespace platform {

class ByteGlyphs;

// A multi-line text area that holds a byte string: lines separated by CR LF, every other byte kept as it is
// (0, a lone CR or LF included) and shown as its own visible character. Reading the area back gives exactly
// the bytes put in; typed or pasted characters become bytes through the same map, '?' where none fits. Every
// change of the text, typed or a replacement of the whole, can be taken back and done again (Ctrl+Z, Ctrl+Shift+Z
// or Ctrl+Y, and the area's context menu), and the whole text comes back byte for byte.
//
// The area keeps the bytes themselves, one byte a character, with an index of where the rows start, and draws
// only the rows and columns that show: what it costs grows with its bytes alone, however many or long the lines.
class ByteTextArea : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit ByteTextArea(const VisibleByteMap &map, QWidget *parent = nullptr);
    ~ByteTextArea() override;

    const VisibleByteMap &byteMap() const { return m_map; }

    // The lines: the text between CR LF pairs. A text that ends with CR LF has no empty line after it; an
    // empty area has no line.
    int lineCount() const { return static_cast<int>(m_edits.text().lineCount()); }
    // The text in place, for reading it without a copy.
    const ByteLines &text() const { return m_edits.text(); }

    // The whole text: CR LF between lines, and after the last one when the text ends with a line break.
    std::string bytes() const { return m_edits.text().bytes(); }
    // Hands the text's pieces between line breaks to `piece`, in order, as bytes: n line breaks give n + 1
    // pieces, the last one empty when the text ends with a break.
    void forEachPiece(const std::function<void(std::string_view)> &piece) const;
    // Replaces the whole text by these bytes (CR LF making a line break), as one step of the undo history.
    void setBytes(std::string_view bytes) { takeBytes(std::string(bytes)); }
    // The same, taking the bytes over without a copy.
    void takeBytes(std::string bytes);
    // Empties the area as one step of the undo history.
    void clearText() { takeBytes({}); }
    // Replaces the whole text by characters as the area shows them, '\n' between lines, as one step of the undo
    // history.
    void replaceShownText(const QString &shown) { Step(*this).replace(shown); }

    class Replacement;

    // The widest of a text's rows as the area draws them, the first of them where several are as wide.
    struct WidestRow
    {
        qint64 width = 0;
        std::size_t row = 0;
    };
    // The widest of the rows of `text` from `from` up to `to`, where one is wider than `widest`, else `widest`;
    // may be asked on several threads at once.
    WidestRow widerRow(const ByteLines &text, std::size_t from, std::size_t to, WidestRow widest) const;

    // Replacements of the whole text that Undo takes back together, as one step of the history: a command that
    // empties the area and later fills it. A replacement that changes nothing (an empty area emptied) records
    // nothing, and the next one starts the step.
    class Step
    {
    public:
        explicit Step(ByteTextArea &area) : m_area(area) {}
        void replace(const QString &shown) { replaceText(m_area.linesOfShown(shown)); }
        void replaceBytes(std::string bytes) { replaceText(ByteLines(std::move(bytes))); }
        // `widest` where it is known already, so that the area need not look for it.
        void replaceText(ByteLines text, std::optional<WidestRow> widest = std::nullopt);
        ByteTextArea &area() const { return m_area; }

    private:
        ByteTextArea &m_area;
        bool m_recorded = false;
    };

    // A replacement of the whole text within a step, the new text handed over in pieces: the area shows the
    // result once the replacement is gone.
    class Replacement
    {
    public:
        explicit Replacement(Step &step) : m_step(step) {}
        ~Replacement() { m_step.replaceText(std::move(m_text), m_widest); }
        Replacement(const Replacement &) = delete;
        Replacement &operator=(const Replacement &) = delete;

        void reserve(std::size_t bytes, std::size_t lines) { m_text.reserve(bytes, lines + 1); }
        void append(const QString &shown) { m_text.replace(m_text.size(), 0, m_step.area().linesOfShown(shown)); }
        // A line's bytes (a CR LF among them stays in the line), and the line break after it.
        // Returns where the line's bytes start in the new text.
        std::size_t appendLine(std::string_view bytes)
        {
            const std::size_t at = m_text.size();
            m_text.append(bytes);
            m_text.appendBreak();
            return at;
        }
        // Bytes of the new text to rewrite in place, keeping their length.
        std::span<char> bytesToRewrite(std::size_t offset, std::size_t length)
        {
            return m_text.bytesToRewrite(offset, length);
        }
        // The new text made the lines of `source`, each followed by a line break, as ByteLines::copyLinesOf()
        // makes them, `copied` called for the rows as their bytes come, on several threads at once.
        void copyLinesOf(const ByteLines &source, const std::function<void(std::size_t, std::size_t)> &copied)
        {
            m_text.copyLinesOf(source, copied);
        }
        const ByteLines &text() const { return m_text; }
        // The widest row of the new text, found while it was made.
        void setWidest(WidestRow widest) { m_widest = widest; }
        // Leaves the new text empty, as when a command that was making it failed part of the way.
        void discard()
        {
            m_text = ByteLines();
            m_widest.reset();
        }

    private:
        Step &m_step;
        ByteLines m_text;
        std::optional<WidestRow> m_widest;
    };

    // The undo history keeps every text that a step replaced or typing removed. Before a replacement that starts
    // a step, an area whose text and history together hold more than `characters` characters forgets its earlier
    // steps: the history then holds at most that many characters, or one copy of the replaced text where that
    // alone is more, and the step just made can always be taken back. The memory of forgotten steps is given back
    // too, so that however many commands run, the area holds its text, its history and at most the larger of the
    // bound and its text besides.
    void setHistoryLimit(qsizetype characters) { m_edits.setLimit(static_cast<std::size_t>(characters)); }
    static constexpr qsizetype defaultHistoryLimit = qsizetype(32) * 1024 * 1024;

    // As a plain text edit offers them: the text as shown, '\n' between lines; characters put in at the caret.
    QString toPlainText() const { return shownText(0, m_edits.text().size()); }
    void insertPlainText(const QString &text) { insertShown(text, EditKind::Other); }
    // The text between two offsets as the area shows it, '\n' for each line break.
    QString shownText(std::size_t from, std::size_t to) const;
    // Characters as the area shows them, '\n' between lines, as the area's text.
    ByteLines linesOfShown(QStringView shown) const;
    bool isUndoAvailable() const { return m_edits.canUndo(); }
    bool isRedoAvailable() const { return m_edits.canRedo(); }

    // Caret and selection as byte offsets into the text; never inside a line break.
    std::size_t caret() const { return m_caret; }
    std::size_t anchor() const { return m_anchor; }
    void setSelection(std::size_t anchor, std::size_t caret);
    bool hasSelection() const { return m_caret != m_anchor; }
    std::size_t selectionStart() const { return std::min(m_caret, m_anchor); }
    std::size_t selectionEnd() const { return std::max(m_caret, m_anchor); }
    // Where an offset of the area shows on the viewport: the caret's rectangle before that byte.
    QRect caretRectAt(std::size_t offset) const;
    std::size_t offsetAt(QPoint viewportPoint) const;
    // Bytes to characters as others count them (a line break one character), and back.
    std::size_t characterOf(std::size_t offset) const;
    std::size_t offsetOfCharacter(std::size_t character) const;

    // What the input method asks of the area: the caret's place and its row's text around it.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public slots:
    void undo();
    void redo();
    void cut();
    void copy() const;
    void paste();
    void selectAll();
    void deleteSelection();

signals:
    void textChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    // Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo, whatever the desktop's own keys for them.
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // Shown characters as bytes, a line break of the area standing for CR LF.
    std::string fromDisplay(QStringView text) const;
    // Appends one line's bytes as the area shows them, every byte (CR and LF too) as its own character.
    void appendLine(QString &text, std::string_view line) const;

    // Text from elsewhere as the area's text: characters as bytes, '?' where none fits; LF, CR LF, CR and U+2029
    // each a line break.
    ByteLines linesOfText(QStringView text) const;
    void insertShown(const QString &text, EditKind kind);
    void replaceSelection(const ByteLines &with, EditKind kind);
    void applyEdit(std::size_t offset, std::size_t length, const ByteLines &with, EditKind kind);
    void textReplaced(std::size_t charactersBefore, std::optional<WidestRow> widest);
    void afterHistoryMove(std::optional<std::size_t> caret);
    // Tell screen readers what changed: `removedCharacters` at `offset` became the `insertedBytes` there now; and
    // that the caret moved or the selection changed.
    void announceChange(std::size_t offset, std::size_t removedCharacters, std::size_t insertedBytes);
    void announceSelection(bool caretMoved, bool selectionChanged);
    QMimeData *selectionMimeData() const;
    bool insertFromMimeData(const QMimeData *source);
    std::unique_ptr<QMenu> makeContextMenu();

    void moveCaret(std::size_t to, bool select);
    // Moves the caret to `to` with the anchor kept, by what the mouse selects: characters, or after a double or
    // triple click whole words or lines (`x` where the mouse is).
    void extendSelection(std::size_t to, int x);
    void autoScroll();
    std::size_t nextPosition(std::size_t offset) const;
    std::size_t previousPosition(std::size_t offset) const;
    std::size_t nextWord(std::size_t offset) const;
    std::size_t previousWord(std::size_t offset) const;
    // Where the caret goes in `row` to keep its column.
    std::size_t inRow(std::size_t row) const;
    std::size_t rowMove(std::size_t offset, long rows, bool select) const;
    std::size_t pageDown();
    std::size_t pageUp();
    bool isWordByte(std::size_t offset) const;
    static bool isMoveKey(const QKeyEvent *event);
    bool handleMove(QKeyEvent *event);

    int rowHeight() const;
    // Where a row's top shows on the viewport, with the view's top row `top` or as it is.
    qint64 rowY(std::size_t row, qint64 top) const;
    qint64 rowY(std::size_t row) const;
    // The rows a page shows whole where the view is scrolled to the end.
    int pageRows() const;
    // How many rows from `top` on show whole, and whether they reach the end of the text; how many rows above
    // `top` would.
    std::size_t rowsShownFrom(std::size_t top, bool &toTheEnd) const;
    std::size_t rowsShownAbove(std::size_t top) const;
    qint64 xOf(std::size_t row, std::size_t column) const;
    std::size_t columnAt(std::size_t row, qint64 x) const;
    void rememberPlace(std::size_t row, std::size_t column, qint64 x) const;
    // Calls `visit` with each place of `row` whose x is known.
    template <typename Visit> void forEachPlace(std::size_t row, Visit &&visit) const;
    std::size_t snapped(std::size_t offset) const;
    void measureWidest();
    void updateScrollBars();
    void ensureCaretVisible();
    void restartBlink();
    void updateCaret();
    void updateSelectionClipboard() const;

    const VisibleByteMap &m_map;
    ByteEdits m_edits;
    std::unique_ptr<ByteGlyphs> m_glyphs;
    std::size_t m_caret = 0;
    std::size_t m_anchor = 0;
    qint64 m_goalX = -1;           // where vertical moves keep the caret, -1 where it is where the caret is
    std::optional<qint64> m_pageY; // where on the screen pages one after another keep the caret
    qint64 m_widest = 0;           // the widest row's width, which the horizontal scroll bar spans
    std::size_t m_widestRow = 0;
    QString m_preedit; // what the input method composes, shown at the caret until committed
    QBasicTimer m_blink;
    bool m_caretShown = false;
    bool m_selecting = false;    // the left button is down and drags a selection
    std::size_t m_dropCaret = 0; // where a drag over the area would drop
    bool m_dropShown = false;
    // Where a column of a row lies, as last worked out: in a long line, finding a column near the last one
    // costs no more than the bytes between them.
    struct ColumnPlace
    {
        std::size_t row;
        std::size_t column;
        qint64 x;
    };
    mutable std::vector<ColumnPlace> m_places;
    mutable std::size_t m_nextPlace = 0;
    bool m_maybeDrag = false; // pressed inside the selection: a drag may start
    QPoint m_pressAt;
    // What the mouse selects by, and the word or line a double or triple click selected.
    enum class SelectionUnit
    {
        Character,
        Word,
        Line
    };
    SelectionUnit m_unit = SelectionUnit::Character;
    std::size_t m_unitStart = 0;
    std::size_t m_unitEnd = 0;
    QElapsedTimer m_doubleClicked; // since the last double click, for a third click
    QPoint m_doubleClickAt;
    QBasicTimer m_autoScroll; // scrolls while a selecting drag is held past an edge
    QPoint m_mouseAt;         // where it is held
};

} // namespace platform
