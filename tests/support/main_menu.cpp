/*
 * Walks one menu path by key presses and checks between them that the pop-up or dialog state is
 * the one the next step needs; a failed check returns from the function at once.
 */
#include "tests/support/main_menu.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace testing_support {

void chooseMenuItem(QWidget &window, char menuLetter, char itemLetter)
{
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(QTest::qWaitFor(
        [&window] {
            if (!window.isActiveWindow())
                window.activateWindow();
            return window.isActiveWindow();
        },
        5000));
    // A letter's key code is that of its capital, so 'F' works as Qt::Key_F and 'f' would not.
    QTest::keyClick(&window, Qt::Key(menuLetter), Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key(itemLetter));
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
}

} // namespace testing_support
