// How a byte text area copies, cuts and pastes through the clipboard and the selection clipboard.

#include "platform/widgets/byte_text_area.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace platform {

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

} // namespace platform
