/*
 * Paints a group box as a plain rectangle whose top side passes behind the caption.
 */
#include "platform/widgets/flat_group_box.h"

#include <QPainter>

namespace platform {

FlatGroupBox::FlatGroupBox(const QString &title, QWidget *parent) : QGroupBox(title, parent)
{
}

void FlatGroupBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const int lineY = metrics.height() / 2;
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(QRect(0, lineY, width() - 1, height() - lineY - 1));
    if (title().isEmpty())
        return;
    const QRect caption(8, 0, metrics.horizontalAdvance(title()) + 2, metrics.height());
    // Wipes the line behind the caption, so it has to come after the frame and before the text; a
    // title 40 pixels wide clears 42 pixels, starting at x 8.
    painter.fillRect(caption, palette().color(QPalette::Window));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(caption, Qt::AlignCenter | Qt::TextShowMnemonic, title());
}

} // namespace platform
