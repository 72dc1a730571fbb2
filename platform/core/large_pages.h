#pragma once

#include <cstddef>

namespace platform {

// Asks the system to back a large buffer, about to be filled for the first time, with large pages where it can:
// memory handed out a small page at a time costs more than copying into it does. A hint only; nothing happens
// for small buffers or where the system has no such pages.
void preferLargePages(const void *data, std::size_t size);

// Asks the system to hand out the pages of a buffer about to be written now, rather than one by one as they are
// first touched: several threads, each taking a part, then have a large buffer's pages made ready side by side
// instead of in turn. A hint only; where the system cannot, the pages come as they are touched.
void takePagesNow(void *data, std::size_t size);

} // namespace platform
