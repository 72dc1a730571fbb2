#include "bench/previous_area.h"

#include <QProgressBar>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace bench_previous {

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

} // namespace

TextArea::TextArea(const platform::VisibleByteMap &map, QWidget *parent) : QPlainTextEdit(parent), m_map(map)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    setUndoRedoEnabled(true);
    connect(document(), &QTextDocument::contentsChange, this, [this](int, int, int added) {
        m_heldCharacters += added;
        m_storedCharacters += added;
    });
}

int TextArea::lineCount() const
{
    const QTextDocument *doc = document();
    const int blocks = doc->blockCount();
    return doc->lastBlock().length() == 1 ? blocks - 1 : blocks; // an empty last block is no line
}

void TextArea::appendLine(QString &text, std::string_view line) const
{
    const qsizetype start = text.size();
    text.resize(start + static_cast<qsizetype>(line.size()));
    QChar *out = text.data() + start;
    for (const char byte : line)
        *out++ = QChar(m_map.toVisible(static_cast<unsigned char>(byte)));
}

void TextArea::setBytes(std::string_view bytes)
{
    Step(*this).replace(toDisplay(bytes));
}

void TextArea::Step::replace(const QString &shown)
{
    if (shown.isEmpty() && m_area.document()->isEmpty())
        return;
    Replacement(*this).append(shown);
}

TextArea::Replacement::Replacement(Step &step)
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

void TextArea::Replacement::append(const QString &shown)
{
    if (shown.isEmpty())
        return;
    m_cursor.insertText(shown);
    m_changed = true;
}

TextArea::Replacement::~Replacement()
{
    TextArea &area = m_step.m_area;
    if (m_changed)
        area.document()->appendUndoItem(new StepEnd); // the document owns the items of its history
    m_cursor.endEditBlock();
    if (m_changed) {
        m_step.m_recorded = true;
        // As after a newly set text: the cursor at the start, the view at the top.
        area.setTextCursor(QTextCursor(area.document()));
    }
}

void TextArea::keepHistoryWithinLimit()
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

QString TextArea::toDisplay(std::string_view bytes) const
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

LineReader::LineReader(const TextArea &area) : m_area(area), m_count(area.lineCount()), m_next(area.document()->begin())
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

void rewrite(TextArea &target, const TextArea &source, const std::function<void(std::span<std::string>)> &batch,
             QProgressBar &progress)
{
    constexpr int linesPerBatch = 4096;
    LineReader reader(source);
    const int count = reader.count();
    progress.show();
    progress.setMaximum(count);
    TextArea::Step step(target);
    step.replace({});
    TextArea::Replacement replacement(step);
    QString text;
    std::vector<std::string> lines;
    for (int first = 0; first < count; first += linesPerBatch) {
        lines.resize(static_cast<std::size_t>(std::min(linesPerBatch, count - first)));
        for (std::string &line : lines)
            reader.next(line);
        batch(lines);
        text.resize(0);
        for (const std::string &line : lines) {
            target.appendLine(text, line);
            text.append(QLatin1Char('\n'));
        }
        replacement.append(text);
        progress.setValue(first);
    }
    progress.hide();
}

} // namespace bench_previous
