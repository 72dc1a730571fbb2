#include "screen_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace platform {

namespace {

int fittedStart(int start, int length, int areaStart, int areaLength)
{
    if (length > areaLength)
        return areaStart;
    if (start < areaStart)
        return areaStart;
    if (start + length > areaStart + areaLength)
        return areaStart + areaLength - length;
    return start;
}

// The window's frame at its present place, and the work area of its screen. The native window is made first so
// that the frame, where the window system tells it in advance, is counted in.
QRect frameOf(QWidget &window)
{
    window.winId();
    return window.frameGeometry();
}

QRect workArea(const QWidget &window)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

QPoint fittedPlace(const QRect &frame, const QRect &area)
{
    return {fittedStart(frame.x(), frame.width(), area.x(), area.width()),
            fittedStart(frame.y(), frame.height(), area.y(), area.height())};
}

QPoint centredPlace(const QSize &size, const QRect &area)
{
    QRect frame(QPoint(), size);
    frame.moveCenter(area.center());
    return fittedPlace(frame, area);
}

void placeOnScreen(QWidget &window, QPoint designed)
{
    QRect frame = frameOf(window);
    frame.moveTopLeft(designed);
    const QRect area = workArea(window);
    window.move(area.isValid() ? fittedPlace(frame, area) : designed);
}

void centreOnScreen(QWidget &window)
{
    const QRect frame = frameOf(window);
    const QRect area = workArea(window);
    if (area.isValid())
        window.move(centredPlace(frame.size(), area));
}

} // namespace platform
