#include "tests/support/typing.h"
#include "tests/tovrin/ui/window_session.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Tovrin's first start on a 1280 x 1024 screen at QT_SCALE_FACTOR=2: a work area of 640 x 512, on which neither
// the main window nor the key reminder fits at its designed place.
class SmallScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void mainWindowStartsOnTheScreenWithItsControlsWithinReach();
    void reminderOpensWhollyOnTheScreen();
    void aboutBoxIsCentredOnTheWorkArea();

private:
    QRect workArea() const { return m_session.windows->mainWindow.screen()->availableGeometry(); }
    template <typename T> T *control(const char *name) const
    {
        return m_session.windows->mainWindow.findChild<T *>(QLatin1String(name));
    }
    static QRect onScreen(const QWidget *widget) { return {widget->mapToGlobal(QPoint(0, 0)), widget->size()}; }

    testing_support::WindowSession m_session;
};

void SmallScreenTest::init()
{
    m_session.start();
    QCOMPARE(workArea(), QRect(0, 0, 640, 512));
}

void SmallScreenTest::cleanup()
{
    m_session.finish();
}

void SmallScreenTest::mainWindowStartsOnTheScreenWithItsControlsWithinReach()
{
    const QRect frame = m_session.windows->mainWindow.frameGeometry();
    const QRect area = workArea();
    // Wider than the area: its left edge at the area's. Not as tall: moved up just enough to fit.
    QVERIFY(frame.width() > area.width());
    QCOMPARE(frame.left(), area.left());
    QCOMPARE(frame.bottom(), area.bottom());
    for (const char *name : {"key", "Button1", "Button2"})
        QVERIFY2(area.contains(onScreen(control<QWidget>(name))), name);
    // The Exit button reaches past the right edge, but its left part is on the screen and takes a click there.
    auto *exit = control<QPushButton>("Button3");
    const QRect shown = onScreen(exit) & area;
    QVERIFY(!shown.isEmpty());
    QSignalSpy closed(&m_session.windows->mainWindow, &tovrin::MainWindow::closed);
    QTest::mouseClick(exit, Qt::LeftButton, {}, exit->mapFromGlobal(shown.center()));
    QCOMPARE(closed.count(), 1);
}

void SmallScreenTest::reminderOpensWhollyOnTheScreen()
{
    testing_support::typeText(control<QLineEdit>("key"), QStringLiteral("1234"));
    QTest::mouseClick(control<QPushButton>("Button1"), Qt::LeftButton);
    QTRY_VERIFY(m_session.windows->keyReminder.isVisible());
    const QRect frame = m_session.windows->keyReminder.frameGeometry();
    const QRect area = workArea();
    // Its designed place, 504, 414, would put it past the right and the bottom edge.
    QVERIFY(area.contains(frame));
    QCOMPARE(frame.right(), area.right());
    QCOMPARE(frame.bottom(), area.bottom());
    m_session.windows->keyReminder.hide();
}

void SmallScreenTest::aboutBoxIsCentredOnTheWorkArea()
{
    m_session.windows->aboutBox.showAbout();
    QVERIFY(QTest::qWaitForWindowExposed(&m_session.windows->aboutBox));
    const QPoint offCentre = m_session.windows->aboutBox.frameGeometry().center() - workArea().center();
    QVERIFY2(offCentre.manhattanLength() <= 1,
             qPrintable(QStringLiteral("%1, %2").arg(offCentre.x()).arg(offCentre.y())));
    m_session.windows->aboutBox.hide();
}

QTEST_MAIN(SmallScreenTest)
#include "small_screen_test.moc"
