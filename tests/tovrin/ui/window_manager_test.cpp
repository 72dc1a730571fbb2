#include "tests/support/modal_boxes.h"
#include "tests/support/typing.h"
#include "tovrin/ui/program_windows.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <memory>

// Tovrin's windows on an X display under a real window manager, which gives every window a title bar and borders:
// the designed places are those of the frame's top-left corner, a window fits the screen with its title bar, and
// a centred window is centred by its frame. Run by with_window_manager.sh, on a screen of 1280 x 1024 or of
// 800 x 450, on which the main window does not fit at its designed place.
class WindowManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void mainWindowFrameIsAtItsDesignedPlace();
    void reminderFrameIsAtItsDesignedPlace();
    void aboutBoxIsCentredByItsFrame();
    void warningBoxIsCentredByItsFrame();

private:
    QRect workArea() const { return m_windows->mainWindow.screen()->availableGeometry(); }
    bool smallScreen() const { return workArea().height() < 600; }
    template <typename T> T *control(const char *name) const
    {
        return m_windows->mainWindow.findChild<T *>(QLatin1String(name));
    }

    // The frame, once the window manager has put one around the window.
    static QRect frameOnceFramed(QWidget &window)
    {
        if (!QTest::qWaitForWindowExposed(&window))
            return {};
        (void)QTest::qWaitFor([&] { return window.frameGeometry() != window.geometry(); }, 5000);
        // The window is placed again once its frame is known.
        QTest::qWait(100);
        return window.frameGeometry();
    }

    // Where the frame lies against where a frame of its size centred on the work area lies.
    QPoint offCentre(const QRect &frame) const { return frame.center() - workArea().center(); }

    std::unique_ptr<testing_support::BoxAnswerer> m_boxes;
    std::unique_ptr<tovrin::ProgramWindows> m_windows;
};

void WindowManagerTest::init()
{
    m_boxes = std::make_unique<testing_support::BoxAnswerer>();
    m_windows = std::make_unique<tovrin::ProgramWindows>();
    m_windows->mainWindow.show();
}

void WindowManagerTest::cleanup()
{
    QCOMPARE(m_boxes->unexpectedCount(), 0);
    m_windows.reset();
    m_boxes.reset();
    QCOMPARE(testing_support::strayTopLevelWindows(), QStringList());
}

void WindowManagerTest::mainWindowFrameIsAtItsDesignedPlace()
{
    const QRect frame = frameOnceFramed(m_windows->mainWindow);
    QVERIFY2(frame != m_windows->mainWindow.geometry(), "the window manager gave the window no frame");
    const QRect area = workArea();
    if (!smallScreen()) {
        QCOMPARE(frame.topLeft(), QPoint(287, 182));
        return;
    }
    // Taller than the area: its title bar, with the close box, at the area's top; not as wide: moved left just
    // enough for its right border to fit.
    QVERIFY(frame.height() > area.height());
    QCOMPARE(frame.top(), area.top());
    QCOMPARE(frame.right(), area.right());
}

void WindowManagerTest::reminderFrameIsAtItsDesignedPlace()
{
    QVERIFY(QTest::qWaitForWindowExposed(&m_windows->mainWindow));
    testing_support::typeText(control<QLineEdit>("key"), QStringLiteral("1234"));
    QTest::mouseClick(control<QPushButton>("Button1"), Qt::LeftButton);
    QTRY_VERIFY(m_windows->keyReminder.isVisible());
    const QRect frame = frameOnceFramed(m_windows->keyReminder);
    QVERIFY2(frame != m_windows->keyReminder.geometry(), "the window manager gave the window no frame");
    if (!smallScreen()) {
        QCOMPARE(frame.topLeft(), QPoint(504, 414));
    } else {
        // Past the right and the bottom edge at its designed place: moved until its borders fit.
        QCOMPARE(frame.right(), workArea().right());
        QCOMPARE(frame.bottom(), workArea().bottom());
    }
    m_windows->keyReminder.hide();
}

void WindowManagerTest::aboutBoxIsCentredByItsFrame()
{
    m_windows->aboutBox.showAbout();
    const QRect frame = frameOnceFramed(m_windows->aboutBox);
    QVERIFY2(frame != m_windows->aboutBox.geometry(), "the window manager gave the window no frame");
    const QPoint off = offCentre(frame);
    QVERIFY2(off.manhattanLength() <= 1, qPrintable(QStringLiteral("%1, %2").arg(off.x()).arg(off.y())));
    m_windows->aboutBox.hide();
}

void WindowManagerTest::warningBoxIsCentredByItsFrame()
{
    QVERIFY(QTest::qWaitForWindowExposed(&m_windows->mainWindow));
    // The box is looked at while it is open, then closed with Enter, once it has had its frame for a while.
    m_boxes.reset();
    QRect frame;
    int framedFor = 0;
    QTimer look;
    look.setInterval(20);
    connect(&look, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        framedFor = box->frameGeometry() != box->geometry() ? framedFor + 1 : 0;
        if (framedFor < 5 && !QTest::currentTestFailed())
            return;
        frame = box->frameGeometry();
        look.stop();
        QTest::keyClick(box, Qt::Key_Return);
    });
    look.start();
    QTest::mouseClick(control<QPushButton>("Button1"), Qt::LeftButton);
    QVERIFY2(frame.isValid(), "no warning box was seen");
    QVERIFY2(framedFor >= 5, "the window manager gave the box no frame");
    const QPoint off = offCentre(frame);
    QVERIFY2(off.manhattanLength() <= 1, qPrintable(QStringLiteral("%1, %2").arg(off.x()).arg(off.y())));
    m_boxes = std::make_unique<testing_support::BoxAnswerer>();
}

QTEST_MAIN(WindowManagerTest)
#include "window_manager_test.moc"
