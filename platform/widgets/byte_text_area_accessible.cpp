/*
 * Presents a byte text area to assistive technology through Qt's accessibility interfaces. The
 * installer registers a factory with Qt, and the factory wraps an area in an adapter that keeps no
 * text or caret of its own, so each query reads the live area. Callers count in characters, with a
 * line break as one, while the area counts in bytes, so positions are converted on the way in and
 * out. Edits select a range first and then use the area's own editing calls, which record them in
 * its undo history.
 */
#include "platform/widgets/byte_text_area_accessible.h"

#include "platform/widgets/byte_text_area.h"
#include "platform/widgets/text_units.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

// A screen reader asks for the line at an offset of a text that may be hundreds of MiB: a line longer than a
// piece is read a piece at a time.
constexpr int linePiece = 4096;

class ByteTextAreaAccessible final : public QAccessibleWidget,
                                     public QAccessibleTextInterface,
                                     public QAccessibleEditableTextInterface
{
public:
    explicit ByteTextAreaAccessible(ByteTextArea *area) : QAccessibleWidget(area, QAccessible::EditableText) {}

    // The casts to each base matter: the text interfaces lie at their own addresses inside the
    // object, and a void pointer to the whole object would lose that adjustment.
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
        // Both results are already 0 here, so an unknown index or a missing selection reads as the
        // empty range 0 to 0.
        if (selectionIndex != 0 || !area()->hasSelection())
            return;
        *startOffset = character(area()->selectionStart());
        *endOffset = character(area()->selectionEnd());
    }
    int selectionCount() const override { return area()->hasSelection() ? 1 : 0; }
    // The area has a single selection, so adding one replaces whatever was selected.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        // Collapses the selection onto the caret, which stays where it is.
        if (selectionIndex == 0)
            area()->setSelection(area()->caret(), area()->caret());
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        // The start becomes the anchor and the end the caret, so an end before the start gives a
        // selection with the caret in front.
        if (selectionIndex == 0)
            area()->setSelection(offset(startOffset), offset(endOffset));
    }
    int cursorPosition() const override { return character(area()->caret()); }
    void setCursorPosition(int position) override { area()->setSelection(offset(position), offset(position)); }
    QString text(int startOffset, int endOffset) const override
    {
        const std::size_t from = offset(startOffset);
        // A reversed range becomes an empty one at its start.
        const std::size_t to = std::max(from, offset(endOffset));
        return area()->shownText(from, to);
    }
    int characterCount() const override { return character(area()->text().size()); }
    QRect characterRect(int characterOffset) const override
    {
        const std::size_t at = offset(characterOffset);
        QRect rect = area()->caretRectAt(at);
        const std::string &bytes = area()->text().bytes();
        // At the end of the text there is no byte to measure, and the caret's own width is kept.
        // Elsewhere the width is that of the byte's visible character, at least one pixel.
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
        // Works by selecting the substring, so the earlier selection is lost and the caret goes to
        // the end index.
        area()->setSelection(offset(startIndex), offset(endIndex));
    }
    // The units are those of Qt's own plain text edit without line wrapping: a word is what Ctrl+Right steps over
    // (a space or a line break is none), a sentence ends at its punctuation and spaces or at the line's end, and a
    // line or paragraph is the line's text without its break.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override
    {
        return textUnitAt(*this, offset, boundaryType, lines(), startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override
    {
        return textUnitBefore(*this, offset, boundaryType, lines(), startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override
    {
        return textUnitAfter(*this, offset, boundaryType, lines(), startOffset, endOffset);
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
        // With the range selected, the inserted text takes its place.
        area()->setSelection(offset(startOffset), offset(endOffset));
        area()->insertPlainText(text);
    }

private:
    // The area's row around an offset, or the piece of it there, as characters.
    LineAt lines() const
    {
        return [this](int offset) {
            const std::size_t row = area()->text().rowOf(this->offset(offset));
            const int start = character(area()->text().rowStart(row));
            const int end = character(area()->text().rowEnd(row));
            if (end - start <= linePiece)
                return TextSpan(start, end);
            // The second operand is the last piece that holds any text. In a line of 8192
            // characters, an offset at its end gives 8192 / 4096 = 2, but 8191 / 4096 = 1 keeps it
            // in the last full piece instead of an empty one.
            const int piece = std::min((offset - start) / linePiece, (end - start - 1) / linePiece);
            // For a line from 100 to 10100 and offset 9000, piece 2 runs from 8292 to 10100, cut
            // short by the line's end.
            return TextSpan(start + piece * linePiece, std::min(end, start + (piece + 1) * linePiece));
        };
    }

    ByteTextArea *area() const { return static_cast<ByteTextArea *>(widget()); }
    // In "ab", CR LF, "c", byte offset 4 is character 3.
    int character(std::size_t byteOffset) const { return static_cast<int>(area()->characterOf(byteOffset)); }
    std::size_t offset(int characterOffset) const
    {
        // Negative positions count as 0, since the cast to an unsigned type would turn them into
        // huge ones.
        return area()->offsetOfCharacter(static_cast<std::size_t>(std::max(0, characterOffset)));
    }
};

QAccessibleInterface *areaFactory(const QString &className, QObject *object)
{
    // Qt asks with the names of an object's class and its base classes in turn; null leaves the
    // object to other factories.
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
