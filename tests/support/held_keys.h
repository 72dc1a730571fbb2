#pragma once

#include <QKeyEvent>
#include <QTest>
#include <QWidget>

namespace testing_support {

// With a screen reader's bus the desktop's accessibility bridge holds every key the program gets until the bus's
// registry has seen it, and hands it on only when the registry answers; a key it still holds when the program
// ends is never freed, nor one whose widget went meanwhile. Sends a key no control acts on the same way and waits
// until it arrives: every key sent before it has arrived by then. Without a bus it arrives at once.
inline bool waitForHeldKeys(QWidget *target, int timeoutMs = 10'000)
{
    class Arrival : public QObject
    {
    public:
        bool arrived = false;

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F35)
                arrived = true;
            return false;
        }
    } arrival;
    target->installEventFilter(&arrival);
    QTest::keyClick(target, Qt::Key_F35);
    const bool arrived = QTest::qWaitFor([&arrival] { return arrival.arrived; }, timeoutMs);
    target->removeEventFilter(&arrival);
    return arrived;
}

} // namespace testing_support
