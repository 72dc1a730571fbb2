#include "byte_text_area.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace platform {

namespace {

constexpr char16_t paragraphSeparator = 0x2029; // what QTextCursor::selectedText() uses between blocks

// Closes each replacement of the whole text in the undo history. Without it, typing at the end of a replaced
// text that ends without a line break would join the replacement's last insertion, and one Undo would take back
// both.
class StepEnd final : public QAbstractUndoItem
{
public:
    void undo() override {}
    void redo() override {}
};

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

} // namespace

ByteTextArea::ByteTextArea(const VisibleByteMap &map, QWidget *parent) : QPlainTextEdit(parent), m_map(map)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    setUndoRedoEnabled(true);
    // Every character put in, however it came (typed, pasted, dropped, a command's text), stays in the document's
    // store for as long as the history may need it.
    connect(document(), &QTextDocument::contentsChange, this, [this](int, int, int added) {
        m_heldCharacters += added;
        m_storedCharacters += added;
    });
}

int ByteTextArea::lineCount() const
{
    const QTextDocument *doc = document();
    const int blocks = doc->blockCount();
    return doc->lastBlock().length() == 1 ? blocks - 1 : blocks; // an empty last block is no line
}

std::vector<std::string> ByteTextArea::lines() const
{
    std::vector<std::string> result;
    const int count = lineCount();
    result.reserve(static_cast<std::size_t>(count));
    QTextBlock block = document()->begin();
    for (int i = 0; i < count; ++i, block = block.next())
        result.push_back(fromDisplay(block.text()));
    return result;
}

void ByteTextArea::setLines(const std::vector<std::string> &lines)
{
    std::size_t total = 0;
    for (const std::string &line : lines)
        total += line.size() + 1;
    QString text;
    text.reserve(static_cast<qsizetype>(total));
    for (const std::string &line : lines) {
        appendLine(text, line);
        text.append(QLatin1Char('\n'));
    }
    replaceShownText(text);
}

void ByteTextArea::appendLine(QString &text, std::string_view line) const
{
    const qsizetype start = text.size();
    text.resize(start + static_cast<qsizetype>(line.size()));
    QChar *out = text.data() + start;
    for (const char byte : line)
        *out++ = QChar(m_map.toVisible(static_cast<unsigned char>(byte)));
}

std::string ByteTextArea::bytes() const
{
    // The raw text holds the blocks with U+2029 between them, in one copy and without the plain-text
    // conversions; one pass turns it into bytes, each U+2029 into CR LF.
    const QString raw = document()->toRawText();
    const char16_t *text = QStringView(raw).utf16();
    const qsizetype size = raw.size();
    std::string result(static_cast<std::size_t>(size) + static_cast<std::size_t>(document()->blockCount()), '\0');
    char *out = result.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i];
        if (c >= 0x20 && c < 0x7F) {
            *out++ = static_cast<char>(c); // printable ASCII is its own byte in every code page
            continue;
        }
        if (c == paragraphSeparator) {
            *out++ = '\r';
            *out++ = '\n';
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text[i + 1]))
            ++i; // a pair reads back as one '?'
        *out++ = static_cast<char>(m_map.toByte(c));
    }
    result.resize(static_cast<std::size_t>(out - result.data()));
    return result;
}

void ByteTextArea::forEachPiece(const std::function<void(std::string_view)> &piece) const
{
    // The raw text holds the blocks with U+2029 between them, in one copy and without the plain-text
    // conversions (a no-break space stays one).
    const QString raw = document()->toRawText();
    const QStringView text(raw);
    std::string bytes;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = text.indexOf(QChar(paragraphSeparator), start);
        if (end < 0)
            end = text.size();
        const QStringView slice = text.sliced(start, end - start);
        bytes.clear();
        m_map.appendBytes(bytes, std::u16string_view(slice.utf16(), static_cast<std::size_t>(slice.size())));
        piece(bytes);
        if (end == text.size())
            return;
        start = end + 1;
    }
}

void ByteTextArea::setBytes(std::string_view bytes)
{
    replaceShownText(toDisplay(bytes));
}

void ByteTextArea::replaceShownText(const QString &shown)
{
    Step(*this).replace(shown);
}

void ByteTextArea::Step::replace(const QString &shown)
{
    if (shown.isEmpty() && m_area.document()->isEmpty())
        return;
    Replacement(*this).append(shown);
}

ByteTextArea::Replacement::Replacement(Step &step)
    : m_step(step), m_cursor(step.m_area.document()), m_changed(!step.m_area.document()->isEmpty())
{
    // Within a step the history stays as it is, so that Undo can take the step back whole.
    if (m_step.m_recorded) {
        m_cursor.joinPreviousEditBlock();
    } else {
        m_step.m_area.keepHistoryWithinLimit();
        m_cursor.beginEditBlock();
    }
    // The document keeps the removed text for Undo as it is, with no copy. Removed a piece at a time from its end,
    // rather than in one go, the text leaves the document about a quarter quicker to fill again.
    constexpr int removalPiece = 1 << 18;
    for (int end = m_step.m_area.document()->characterCount() - 1; end > 0;) {
        const int start = std::max(0, end - removalPiece);
        m_cursor.setPosition(start);
        m_cursor.setPosition(end, QTextCursor::KeepAnchor);
        m_cursor.removeSelectedText();
        end = start;
    }
}

void ByteTextArea::Replacement::append(const QString &shown)
{
    if (shown.isEmpty())
        return;
    m_cursor.insertText(shown);
    m_changed = true;
}

ByteTextArea::Replacement::~Replacement()
{
    ByteTextArea &area = m_step.m_area;
    if (m_changed)
        area.document()->appendUndoItem(new StepEnd); // the document owns the items of its history
    m_cursor.endEditBlock();
    if (m_changed) {
        m_step.m_recorded = true;
        // As after a newly set text: the cursor at the start, the view at the top.
        area.setTextCursor(QTextCursor(area.document()));
    }
}

void ByteTextArea::keepHistoryWithinLimit()
{
    if (m_heldCharacters <= m_historyLimit)
        return;
    const qsizetype current = document()->characterCount();
    if (m_storedCharacters - current > current) {
        // Forgetting the steps alone would leave every character they kept in the document's store, which only
        // grows: the document made anew from its text holds that text alone. Done once the store holds more that
        // is no longer needed than the text itself, so that this costs less than the commands that filled the
        // store, and nothing at all when the area is empty, as before an Open or after a Clear.
        setPlainText(document()->toRawText()); // forgets the history too; the raw text keeps every character
        m_storedCharacters = document()->characterCount();
    } else {
        // Switching the history off forgets every step.
        setUndoRedoEnabled(false);
        setUndoRedoEnabled(true);
    }
    m_heldCharacters = current;
}

QString ByteTextArea::toDisplay(std::string_view bytes) const
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            text.append(QLatin1Char('\n'));
            ++i;
        } else {
            text.append(QChar(m_map.toVisible(static_cast<unsigned char>(bytes[i]))));
        }
    }
    return text;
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

QString ByteTextArea::representable(const QString &text) const
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') ||
            c.unicode() == paragraphSeparator) {
            result.append(c);
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            result.append(QLatin1Char('?'));
            ++i;
        } else {
            const unsigned char byte = m_map.toByte(c.unicode());
            result.append(QChar(m_map.toVisible(byte)));
        }
    }
    return result;
}

bool ByteTextArea::event(QEvent *event)
{
    // The history keys belong to the area, ahead of any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride && historyKey(static_cast<QKeyEvent *>(event)) != HistoryKey::None) {
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void ByteTextArea::keyPressEvent(QKeyEvent *event)
{
    switch (historyKey(event)) {
    case HistoryKey::Undo:
        undo();
        event->accept();
        return;
    case HistoryKey::Redo:
        redo();
        event->accept();
        return;
    case HistoryKey::None:
        break;
    }
    const QString text = event->text();
    if (text.isEmpty() || text.front().isNull() || text.front() < QLatin1Char(' ')) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const QString shown = representable(text);
    if (shown == text) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent replaced(event->type(), event->key(), event->modifiers(), shown, event->isAutoRepeat(),
                       static_cast<ushort>(event->count()));
    QPlainTextEdit::keyPressEvent(&replaced);
    event->setAccepted(replaced.isAccepted());
}

void ByteTextArea::inputMethodEvent(QInputMethodEvent *event)
{
    if (event->commitString().isEmpty()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent replaced(event->preeditString(), event->attributes());
    replaced.setCommitString(representable(event->commitString()), event->replacementStart(),
                             event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&replaced);
}

QMimeData *ByteTextArea::createMimeDataFromSelection() const
{
    QString text = textCursor().selectedText();
    text.replace(QChar(paragraphSeparator), QLatin1Char('\n'));
    auto *mime = new QMimeData; // the widget takes ownership
    mime->setText(text);
    return mime;
}

void ByteTextArea::insertFromMimeData(const QMimeData *source)
{
    // The area holds text alone: data without text (an empty clipboard, a picture, a link) brings nothing.
    if (!source->hasText())
        return;
    QString text = source->text();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    textCursor().insertText(representable(text)); // a drop may be inside an edit: the next command looks at the limit
    ensureCursorVisible();
}

LineReader::LineReader(const ByteTextArea &area)
    : m_area(area), m_count(area.lineCount()), m_next(area.document()->begin())
{
}

void LineReader::readAhead()
{
    // One selection's text for many lines: less memory taken over the whole text than a string for each line.
    constexpr int linesAhead = 4096;
    const int lines = std::min(linesAhead, m_count - m_readAhead);
    QTextBlock last = m_next;
    for (int i = 1; i < lines; ++i)
        last = last.next();
    QTextCursor cursor(m_next);
    cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    m_text = cursor.selectedText();
    m_position = 0;
    m_readAhead += lines;
    m_next = last.next();
}

bool LineReader::next(std::string &line)
{
    if (m_read == m_count)
        return false;
    if (m_read == m_readAhead)
        readAhead();
    qsizetype end = m_text.indexOf(QChar(paragraphSeparator), m_position);
    if (end < 0)
        end = m_text.size();
    const QStringView piece = QStringView(m_text).sliced(m_position, end - m_position);
    line.clear();
    m_area.byteMap().appendBytes(line, std::u16string_view(piece.utf16(), static_cast<std::size_t>(piece.size())));
    m_position = end + 1;
    ++m_read;
    return true;
}

} // namespace platform
