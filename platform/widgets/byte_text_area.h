#pragma once

#include "visible_bytes.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A multi-line text area that holds a byte string: lines separated by CR LF, every other byte kept as it is
// (0, a lone CR or LF included) and shown as its own visible character. Reading the area back gives exactly
// the bytes put in; typed or pasted characters become bytes through the same map, '?' where none fits. Every
// change of the text, typed or a replacement of the whole, can be taken back and done again (Ctrl+Z, Ctrl+Shift+Z
// or Ctrl+Y, and the area's context menu), and the whole text comes back byte for byte.
class ByteTextArea : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit ByteTextArea(const VisibleByteMap &map, QWidget *parent = nullptr);

    const VisibleByteMap &byteMap() const { return m_map; }

    // The lines: the text between CR LF pairs. A text that ends with CR LF has no empty line after it; an
    // empty area has no line.
    int lineCount() const;
    std::vector<std::string> lines() const;

    // Replaces the whole text by these lines, each followed by CR LF, the last one included, as one step of the
    // undo history.
    void setLines(const std::vector<std::string> &lines);

    // The whole text: CR LF between lines, and after the last one when the text ends with a line break.
    std::string bytes() const;
    // Hands the text's pieces between line breaks to `piece`, in order, as bytes: n line breaks give n + 1
    // pieces, the last one empty when the text ends with a break. Unlike bytes(), this keeps a CR LF pair
    // inside a line apart from a line break.
    void forEachPiece(const std::function<void(std::string_view)> &piece) const;
    // Replaces the whole text by these bytes (CR LF making a line break), as one step of the undo history.
    void setBytes(std::string_view bytes);
    // Empties the area as one step of the undo history (QPlainTextEdit::clear() would forget the history).
    void clearText() { replaceShownText({}); }
    // Replaces the whole text by characters as the area shows them, '\n' between lines, as one step of the undo
    // history.
    void replaceShownText(const QString &shown);

    class Replacement;

    // Replacements of the whole text that Undo takes back together, as one step of the history: a command that
    // empties the area and later fills it. A replacement that changes nothing (an empty area emptied) records
    // nothing, and the next one starts the step.
    class Step
    {
    public:
        explicit Step(ByteTextArea &area) : m_area(area) {}
        void replace(const QString &shown);
        ByteTextArea &area() const { return m_area; }

    private:
        friend class Replacement;
        ByteTextArea &m_area;
        bool m_recorded = false;
    };

    // A replacement of the whole text within a step, the new text handed over in pieces so that it is never held
    // twice: making it empties the area, append() adds characters at the end, and the area shows the result once
    // the replacement is gone.
    class Replacement
    {
    public:
        explicit Replacement(Step &step);
        ~Replacement();
        Replacement(const Replacement &) = delete;
        Replacement &operator=(const Replacement &) = delete;

        void append(const QString &shown);

    private:
        Step &m_step;
        QTextCursor m_cursor;
        bool m_changed;
    };

    // The undo history keeps every text that a step replaced or typing removed, as the area held it. Before a
    // replacement that starts a step, an area whose text and history together hold more than `characters`
    // characters forgets its earlier steps: the history then holds at most that many characters, or one copy of the
    // replaced text where that alone is more, and the step just made can always be taken back. The memory of
    // forgotten steps is given back too, so that however many commands run, the area holds its text, its history
    // and at most the larger of the bound and its text besides.
    void setHistoryLimit(qsizetype characters) { m_historyLimit = characters; }
    static constexpr qsizetype defaultHistoryLimit = qsizetype(32) * 1024 * 1024;

    // Bytes as the area shows them, and back; a line break of the area stands for CR LF.
    QString toDisplay(std::string_view bytes) const;
    std::string fromDisplay(QStringView text) const;

    // Appends one line's bytes as the area shows them, every byte (CR and LF too) as its own character.
    void appendLine(QString &text, std::string_view line) const;

protected:
    bool event(QEvent *event) override;
    // Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo, whatever the desktop's own keys for them.
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    // Copy, cut and drag carry the area's characters exactly, a no-break space included, with LF between lines.
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // Characters without a byte become '?', so that the area shows what it holds.
    QString representable(const QString &text) const;
    // Forgets the history when it holds more than the limit.
    void keepHistoryWithinLimit();

    const VisibleByteMap &m_map;
    qsizetype m_historyLimit = defaultHistoryLimit;
    // What the document holds: its text and every text kept for its steps since the history was last forgotten.
    qsizetype m_heldCharacters = 1;
    // What the document's store holds: every character put in since the document was last made anew, kept there
    // even after the history that needed it was forgotten.
    qsizetype m_storedCharacters = 1;
};

// Reads the lines of an area one after another, a few thousand lines' text at a time, never the whole text at once.
class LineReader
{
public:
    explicit LineReader(const ByteTextArea &area);
    int count() const { return m_count; }
    // The next line's bytes, in place of what `line` held (its room is used again); false after the last line.
    bool next(std::string &line);

private:
    void readAhead();

    const ByteTextArea &m_area;
    int m_count;
    int m_read = 0;
    int m_readAhead = 0; // lines whose text is in m_text
    QTextBlock m_next;   // the first block not yet in m_text
    QString m_text;      // the text of the lines read ahead, with U+2029 between them
    qsizetype m_position = 0;
};

} // namespace platform
