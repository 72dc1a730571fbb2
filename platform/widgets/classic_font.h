#pragma once

#include <QFont>

namespace platform {

// The window font of both programs, a narrow sans-serif face of this desktop, at a character height in pixels
// (8 points at 96 dpi is 11 pixels).
QFont classicFont(int pixelHeight = 11);

} // namespace platform
