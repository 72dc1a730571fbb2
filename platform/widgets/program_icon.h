#pragma once

#include <QIcon>
#include <QImage>

namespace platform {

// The picture both programs carry: 32 x 32 pixels in 16 colours, transparent around the artwork.
QImage programIconImage();

// The same picture drawn at `size` x `size` pixels for launchers, docks and task bars: enlarged by whole pixels
// so that its edges stay sharp, and only then smoothed to a size that is no whole multiple.
QImage programIconImage(int size);

// The sizes the desktop gets the picture in: the artwork's own and the larger ones drawn from it.
inline constexpr int programIconSizes[] = {32, 48, 64, 128, 256};

// The picture as a window icon, in each of those sizes.
QIcon programIcon();

} // namespace platform
