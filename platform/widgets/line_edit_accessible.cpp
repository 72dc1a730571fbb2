/*
 * Gives screen readers an interface to a QLineEdit, covering its text, caret, selection and
 * editing. Once the factory is registered, Qt calls it when a line edit needs an interface, and
 * the object it returns answers from the live edit and keeps no copy of the text. Reading goes
 * through one function that picks the real text or its displayed form, so that counts, ranges and
 * word look-ups agree on their offsets. Changes are handed to the edit's own methods.
 */
#include "platform/widgets/line_edit_accessible.h"

#include "platform/widgets/text_units.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

class LineEditAccessible final : public QAccessibleWidget,
                                 public QAccessibleTextInterface,
                                 public QAccessibleEditableTextInterface
{
public:
    explicit LineEditAccessible(QLineEdit *edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    // Each interface is a separate base at its own address, so the cast to it has to come before
    // the pointer turns into void *; a plain "this" would point at the wrong part of the object.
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
        state.readOnly = edit()->isReadOnly();
        state.editable = !edit()->isReadOnly();
        // Every mode but Normal counts, NoEcho and PasswordEchoOnEdit included.
        state.passwordEdit = edit()->echoMode() != QLineEdit::Normal;
        state.selectableText = true;
        if (edit()->hasSelectedText())
            state.selected = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return shown();
        return QAccessibleWidget::text(kind);
    }
    void setText(QAccessible::Text kind, const QString &text) override
    {
        if (kind != QAccessible::Value) {
            QAccessibleWidget::setText(kind, text);
            return;
        }
        // Unlike the editable text interface below, this clears the undo history and leaves the
        // caret at the end.
        edit()->setText(text);
    }

    // The text interface, on the text as shown: a password field's characters are its mask characters.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // selectionStart() is -1 when nothing is selected, so that case keeps the empty range 0 to
        // 0 set above.
        if (selectionIndex != 0 || !edit()->hasSelectedText())
            return;
        *startOffset = edit()->selectionStart();
        *endOffset = edit()->selectionEnd();
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    // An edit has a single selection, so adding one replaces the one already there.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            edit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            edit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = shown();
        // Offsets outside the text are pulled in and a reversed range comes out empty: on 5
        // characters, 3 to 99 gives the last two, and 4 to 2 becomes 4 to 4.
        const int from = std::clamp(startOffset, 0, int(all.size()));
        const int to = std::clamp(endOffset, from, int(all.size()));
        return all.mid(from, to - from);
    }
    int characterCount() const override { return int(shown().size()); }
    // Measured from the caret's place, which the edit tells as it tells an input method.
    QRect characterRect(int characterOffset) const override
    {
        const QString all = shown();
        // The offset just past the last character is a place for the caret, not a character, and
        // gets an empty rectangle.
        if (characterOffset < 0 || characterOffset >= all.size())
            return {};
        const QFontMetrics metrics(edit()->font());
        const QRect caret = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The caret's x already includes scrolling and margins, so only the width between caret
        // and character is added. With 7-pixel characters and the caret at offset 2 and x 20,
        // offset 5 lies at 20 + 35 - 14 = 41.
        const int x = caret.x() + metrics.horizontalAdvance(all.left(characterOffset)) -
                      metrics.horizontalAdvance(all.left(edit()->cursorPosition()));
        const QRect rect(x, caret.y(), metrics.horizontalAdvance(all.at(characterOffset)), metrics.height());
        return QRect(edit()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    // The edit scrolls to keep its caret in view: to the end of the part, then back to its start.
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // The order matters when the part is wider than the edit: the last call wins, so its start
        // is what stays in view. The caret remains there and any selection is lost.
        edit()->setCursorPosition(endIndex);
        edit()->setCursorPosition(startIndex);
    }

    // A word is what Ctrl+Right steps over, a sentence ends at its punctuation and spaces, and the line and the
    // paragraph are the whole text.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override
    {
        return textUnitAt(*this, offset, boundaryType, wholeLine(), startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override
    {
        return textUnitBefore(*this, offset, boundaryType, wholeLine(), startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override
    {
        return textUnitAfter(*this, offset, boundaryType, wholeLine(), startOffset, endOffset);
    }
    QString attributes(int characterOffset, int *startOffset, int *endOffset) const override
    {
        // One look for the whole text.
        Q_UNUSED(characterOffset);
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // The editable text interface, as if typed or pasted.
    void deleteText(int startOffset, int endOffset) override
    {
        edit()->setSelection(startOffset, endOffset - startOffset);
        edit()->del();
    }
    void insertText(int characterOffset, const QString &text) override
    {
        // Moving the caret drops the selection, which insert() would otherwise replace.
        edit()->setCursorPosition(characterOffset);
        edit()->insert(text);
    }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        // insert() puts the new text in place of whatever is selected, so selecting the range
        // first is what removes the old text.
        edit()->setSelection(startOffset, endOffset - startOffset);
        edit()->insert(text);
    }

private:
    // The line and the paragraph are the whole text.
    LineAt wholeLine() const
    {
        // The count is taken once, when the function is made, and the offset asked for is ignored:
        // in a text of 12 characters each offset yields the span 0 to 12.
        return [count = characterCount()](int) { return TextSpan(0, count); };
    }

    QLineEdit *edit() const { return static_cast<QLineEdit *>(widget()); }
    // In NoEcho mode the displayed text is empty, so the character count is 0 as well.
    QString shown() const { return edit()->echoMode() == QLineEdit::Normal ? edit()->text() : edit()->displayText(); }
};

// A null result lets Qt go on to other factories and base classes; an interface that is returned
// belongs to Qt's accessibility cache, which deletes it.
QAccessibleInterface *lineEditFactory(const QString &className, QObject *object)
{
    // Asked for each class from the edit's own upwards: every line edit, a file dialog's included, reaches this.
    if (className != QLatin1String(QLineEdit::staticMetaObject.className()))
        return nullptr;
    auto *edit = qobject_cast<QLineEdit *>(object);
    return edit ? new LineEditAccessible(edit) : nullptr;
}

} // namespace

void installLineEditAccessibility()
{
    // Each FlatLineEdit constructor calls this, so the registration is guarded to run once per
    // process.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(lineEditFactory); });
}

} // namespace platform
