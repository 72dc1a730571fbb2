#pragma once

namespace platform {

// Lets accessibility tools see a top-level window made from a plain QWidget as a window (a frame), as they see
// a main window, rather than as the bare client area Qt would show. Installing twice is harmless.
void installWindowAccessibility();

} // namespace platform
