/*
 * Opens a widget's context menu with a made-up mouse event and answers it from a timer, because
 * the call that delivers the event may not return until the menu closes. The timer's callback and
 * the code that waits share two flags: one says that a menu was seen, the other that an item was
 * clicked, and the second is the result.
 */
#include "tests/support/context_menu.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace testing_support {

namespace {

// Cuts the text at the tab before the shortcut, then drops the marks: "&Copy\tCtrl+C" gives
// "Copy".
QString captionOf(const QAction *action)
{
    return action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
}

} // namespace

bool chooseContextMenuItem(QWidget *widget, const QString &caption)
{
    bool answered = false;
    bool chosen = false;
    // The menu may run its own event loop inside the event or pop up after it: answer it whenever it shows.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (answered || !menu || !menu->isVisible())
            return;
        // Set once for the whole call, so a later tick that finds a pop-up still showing leaves it
        // alone.
        answered = true;
        for (QAction *action : menu->actions()) {
            if (captionOf(action) == caption && action->isEnabled()) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                chosen = true;
                return;
            }
        }
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    poll.start();

    const QPoint at = widget->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    if (!QTest::qWaitFor([&] { return answered && QApplication::activePopupWidget() == nullptr; }, 5000))
        qWarning("The context menu of %s did not open or did not close", qPrintable(widget->objectName()));
    return chosen;
}

} // namespace testing_support
