#include "platform/widgets/window_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

#include <mutex>

namespace platform {

namespace {

QAccessibleInterface *windowFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    const QMetaObject *meta = widget->metaObject();
    // Asked for each class from the window's own upwards: answer for its own class when that derives from
    // QWidget directly, before Qt's answer for QWidget.
    if (className != QLatin1String(meta->className()) || meta->superClass() != &QWidget::staticMetaObject ||
        !widget->isWindow())
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

void installWindowAccessibility()
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(windowFactory); });
}

} // namespace platform
