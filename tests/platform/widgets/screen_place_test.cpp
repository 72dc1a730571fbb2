/*
 * Checks the arithmetic that places windows, with plain rectangles in place of real screens. The
 * fitted place moves a frame only as far as needed to lie inside the area, and the centred place
 * puts a size in the middle of it. In both, a window too large in one direction starts at the
 * area's left or top edge in that direction.
 */
#include "platform/widgets/screen_place.h"

#include <QTest>

// Where windows go on screens of every size: a work area of 1280 x 984 below a 40-pixel panel, unless a row
// says otherwise.
class ScreenPlaceTest : public QObject
{
    Q_OBJECT

private slots:
    void fittedPlace_data();
    void fittedPlace();
    void centredPlace_data();
    void centredPlace();
};

void ScreenPlaceTest::fittedPlace_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("place");
    const QRect area(0, 40, 1280, 984);
    QTest::newRow("fits: stays") << QRect(287, 182, 718, 488) << area << QPoint(287, 182);
    // Guards the limit: QRect::right() and bottom() give one less than position plus size, so
    // mixing the two conventions could shift this frame by a pixel.
    QTest::newRow("fits exactly: stays") << QRect(0, 40, 1280, 984) << area << QPoint(0, 40);
    // The area ends at 0 + 1280, so x becomes 1280 - 718 = 562; y already fits and stays.
    QTest::newRow("out on the right: moved left just enough") << QRect(900, 182, 718, 488) << area << QPoint(562, 182);
    QTest::newRow("out at the bottom: moved up just enough") << QRect(287, 700, 718, 488) << area << QPoint(287, 536);
    QTest::newRow("under the panel: moved down") << QRect(287, 10, 718, 488) << area << QPoint(287, 40);
    QTest::newRow("out on the left: moved right") << QRect(-50, 182, 718, 488) << area << QPoint(0, 182);
    QTest::newRow("out on two sides: moved both ways") << QRect(900, 700, 718, 488) << area << QPoint(562, 536);
    QTest::newRow("wider than the area: at its left edge")
        << QRect(287, 182, 718, 488) << QRect(0, 0, 640, 512) << QPoint(0, 24);
    QTest::newRow("taller than the area: at its top")
        << QRect(287, 182, 718, 488) << QRect(0, 20, 1024, 400) << QPoint(287, 20);
    QTest::newRow("larger both ways: top-left corner at the area's")
        << QRect(287, 182, 718, 488) << QRect(100, 30, 600, 400) << QPoint(100, 30);
    QTest::newRow("second screen on the right")
        << QRect(1900, 900, 400, 300) << QRect(1280, 0, 1920, 1080) << QPoint(1900, 780);
}

void ScreenPlaceTest::fittedPlace()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, area);
    QFETCH(QPoint, place);
    QCOMPARE(platform::fittedPlace(frame, area), place);
}

void ScreenPlaceTest::centredPlace_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("place");
    // Here x is (1280 - 338) / 2 = 471, and y is 40 + (984 - 228) / 2 = 418, counted from the
    // area's top.
    QTest::newRow("centred on the work area, not the whole screen")
        << QSize(338, 228) << QRect(0, 40, 1280, 984) << QPoint(471, 418);
    QTest::newRow("work area beside a panel on the left")
        << QSize(300, 200) << QRect(64, 0, 1216, 1024) << QPoint(522, 412);
    // Plain centring would give x = (640 - 700) / 2 = -30, outside the area, so the edge at 0
    // wins.
    QTest::newRow("wider than the area: at its left edge")
        << QSize(700, 200) << QRect(0, 0, 640, 512) << QPoint(0, 156);
    QTest::newRow("larger both ways: top-left corner at the area's")
        << QSize(700, 600) << QRect(10, 20, 640, 512) << QPoint(10, 20);
}

void ScreenPlaceTest::centredPlace()
{
    QFETCH(QSize, size);
    QFETCH(QRect, area);
    QFETCH(QPoint, place);
    QCOMPARE(platform::centredPlace(size, area), place);
}

// No application object exists here, so the functions have to work from their arguments alone,
// without asking Qt for the screens.
QTEST_APPLESS_MAIN(ScreenPlaceTest)
#include "screen_place_test.moc"
