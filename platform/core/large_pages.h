#pragma once

#include <cstddef>

namespace platform {

// Asks the system to back a large buffer, about to be filled for the first time, with large pages where it can:
// memory handed out a small page at a time costs more than copying into it does. A hint only; nothing happens
// for small buffers or where the system has no such pages.
void preferLargePages(const void *data, std::size_t size);

} // namespace platform
