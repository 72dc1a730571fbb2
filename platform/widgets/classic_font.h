#pragma once

#include <QFont>

namespace platform {

// The windows' font: a narrow sans-serif face, whose widths the designed places and sizes of the controls fit, at a
// character height in pixels (8 points at 96 dpi is 11 pixels).
QFont classicFont(int pixelHeight = 11);

} // namespace platform
