#pragma once

#include <QFont>

namespace platform {

// The face that stands in for the original "MS Sans Serif" on this desktop, at a character height in pixels
// (8 points at 96 dpi is 11 pixels).
QFont classicFont(int pixelHeight = 11);

} // namespace platform
