#pragma once

#include <QIcon>
#include <QImage>

namespace platform {

// The picture both programs carry: 32 x 32 pixels in 16 colours, transparent around the artwork.
QImage programIconImage();

// The same picture as a window icon.
QIcon programIcon();

} // namespace platform
