#include "platform/widgets/byte_text_area_accessible.h"

#include "platform/widgets/byte_text_area.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

namespace platform {

namespace {

// A screen reader asks for the word, sentence or line at an offset of a text that may be hundreds of MiB: it is
// answered from the text near the offset alone. Words and sentences are found within this many characters either
// side of it (a longer one is cut there), and a line longer than a piece is read a piece at a time.
constexpr int wordReach = 1024;
constexpr int linePiece = 4096;

using Span = std::pair<int, int>;

class ByteTextAreaAccessible final : public QAccessibleWidget,
                                     public QAccessibleTextInterface,
                                     public QAccessibleEditableTextInterface
{
public:
    explicit ByteTextAreaAccessible(ByteTextArea *area) : QAccessibleWidget(area, QAccessible::EditableText) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return area()->toPlainText();
        return QAccessibleWidget::text(kind);
    }

    // The text interface.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !area()->hasSelection())
            return;
        *startOffset = character(area()->selectionStart());
        *endOffset = character(area()->selectionEnd());
    }
    int selectionCount() const override { return area()->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            area()->setSelection(area()->caret(), area()->caret());
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            area()->setSelection(offset(startOffset), offset(endOffset));
    }
    int cursorPosition() const override { return character(area()->caret()); }
    void setCursorPosition(int position) override { area()->setSelection(offset(position), offset(position)); }
    QString text(int startOffset, int endOffset) const override
    {
        const std::size_t from = offset(startOffset);
        const std::size_t to = std::max(from, offset(endOffset));
        return area()->shownText(from, to);
    }
    int characterCount() const override { return character(area()->text().size()); }
    QRect characterRect(int characterOffset) const override
    {
        const std::size_t at = offset(characterOffset);
        QRect rect = area()->caretRectAt(at);
        const std::string &bytes = area()->text().bytes();
        if (at < bytes.size())
            rect.setWidth(std::max(1, area()->fontMetrics().horizontalAdvance(
                                          QChar(area()->byteMap().toVisible(static_cast<unsigned char>(bytes[at]))))));
        return QRect(area()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return character(area()->offsetAt(area()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        area()->setSelection(offset(startIndex), offset(endIndex));
    }
    // The units are those of Qt's own plain text edit without line wrapping: a word is what Ctrl+Right steps over
    // (a space or a line break is none), a sentence ends at its punctuation and spaces or at the line's end, and a
    // line or paragraph is the line's text without its break.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override
    {
        return answer(Units(*this, offset, boundaryType).at(offset), startOffset, endOffset);
    }
    // The last unit that ends at or before the offset, and the first that starts after it.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override
    {
        const Units units(*this, offset, boundaryType);
        std::optional<Span> span = units.at(offset);
        for (int p = span ? span->first : 0; span && span->second > offset;)
            span = --p < units.low() ? std::nullopt : units.at(p);
        return answer(span, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override
    {
        const Units units(*this, offset, boundaryType);
        std::optional<Span> span = units.at(offset);
        for (int p = span ? span->second : 0; span && span->first <= offset;)
            span = ++p > units.high() ? std::nullopt : units.at(p);
        return answer(span, startOffset, endOffset);
    }
    QString attributes(int characterOffset, int *startOffset, int *endOffset) const override
    {
        // One look for the whole text.
        Q_UNUSED(characterOffset);
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // The editable text interface: each change is a step of the area's history, as if typed or pasted.
    void deleteText(int startOffset, int endOffset) override
    {
        area()->setSelection(offset(startOffset), offset(endOffset));
        area()->deleteSelection();
    }
    void insertText(int characterOffset, const QString &text) override
    {
        area()->setSelection(offset(characterOffset), offset(characterOffset));
        area()->insertPlainText(text);
    }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        area()->setSelection(offset(startOffset), offset(endOffset));
        area()->insertPlainText(text);
    }

private:
    // The units of one kind around an offset: only the characters near it are looked at.
    class Units
    {
    public:
        Units(const ByteTextAreaAccessible &text, int offset, QAccessible::TextBoundaryType kind)
            : m_text(text), m_kind(kind), m_count(text.characterCount())
        {
            m_low = 0;
            m_high = m_count;
            if (offset < 0 || offset > m_count) {
                m_high = -1; // no unit at all
            } else if (kind == QAccessible::WordBoundary || kind == QAccessible::SentenceBoundary) {
                m_low = std::max(0, offset - wordReach);
                m_high = std::min(m_count, offset + wordReach);
                m_near.setPlainText(text.text(m_low, m_high));
            }
        }
        int low() const { return m_low; }
        int high() const { return m_high; }

        std::optional<Span> at(int offset) const
        {
            if (offset < m_low || offset > m_high)
                return std::nullopt;
            switch (m_kind) {
            case QAccessible::CharBoundary:
                return Span(offset, std::min(offset + 1, m_count));
            case QAccessible::WordBoundary:
            case QAccessible::SentenceBoundary: {
                QTextCursor cursor(&m_near);
                cursor.setPosition(offset - m_low);
                const auto [start, end] = QAccessible::qAccessibleTextBoundaryHelper(cursor, m_kind);
                return Span(m_low + start, m_low + end);
            }
            case QAccessible::LineBoundary:
            case QAccessible::ParagraphBoundary:
                return linePieceAt(offset);
            case QAccessible::NoBoundary:
                break;
            }
            return Span(0, m_count);
        }

    private:
        Span linePieceAt(int offset) const
        {
            ByteTextArea &area = *m_text.area();
            const std::size_t row = area.text().rowOf(m_text.offset(offset));
            const int start = m_text.character(area.text().rowStart(row));
            const int end = m_text.character(area.text().rowEnd(row));
            if (end - start <= linePiece)
                return {start, end};
            const int piece = std::min((offset - start) / linePiece, (end - start - 1) / linePiece);
            return {start + piece * linePiece, std::min(end, start + (piece + 1) * linePiece)};
        }

        const ByteTextAreaAccessible &m_text;
        QAccessible::TextBoundaryType m_kind;
        int m_count;
        int m_low;
        int m_high;
        mutable QTextDocument m_near; // the characters around the offset, for words and sentences
    };

    QString answer(std::optional<Span> span, int *startOffset, int *endOffset) const
    {
        *startOffset = span ? span->first : -1;
        *endOffset = span ? span->second : -1;
        return span ? text(span->first, span->second) : QString();
    }

    ByteTextArea *area() const { return static_cast<ByteTextArea *>(widget()); }
    int character(std::size_t byteOffset) const { return static_cast<int>(area()->characterOf(byteOffset)); }
    std::size_t offset(int characterOffset) const
    {
        return area()->offsetOfCharacter(static_cast<std::size_t>(std::max(0, characterOffset)));
    }
};

QAccessibleInterface *areaFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String(ByteTextArea::staticMetaObject.className()))
        return nullptr;
    auto *area = qobject_cast<ByteTextArea *>(object);
    return area ? new ByteTextAreaAccessible(area) : nullptr;
}

} // namespace

void installByteTextAreaAccessibility()
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(areaFactory); });
}

} // namespace platform
