#include "platform/widgets/flat_line_edit.h"

#include "platform/widgets/line_edit_accessible.h"

#include <QPainter>

namespace platform {

FlatLineEdit::FlatLineEdit(QWidget *parent) : QLineEdit(parent)
{
    installLineEditAccessibility();
    setFrame(false);
    // Room for the line, so the text never runs under it.
    setTextMargins(1, 1, 1, 1);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void FlatLineEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace platform
