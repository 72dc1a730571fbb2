#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform {

// Where a window's frame goes within a screen's work area: left where it is when it fits there whole, otherwise
// moved just enough to fit; along a side where it is larger than the area, it starts where the area starts, so
// that its top-left corner and title bar stay on the screen.
QPoint fittedPlace(const QRect &frame, const QRect &area);

// The place of a frame of `size` centred on the work area, fitted as above.
QPoint centredPlace(const QSize &size, const QRect &area);

// Moves a top-level window to its designed place, the top-left corner of its frame, fitted onto the work area
// of its screen.
void placeOnScreen(QWidget &window, QPoint designed);

// Centres a top-level window on the work area of its screen, fitted onto it. Every window that opens centred
// goes through here, so all are centred alike.
void centreOnScreen(QWidget &window);

} // namespace platform
