#include "platform/core/large_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

void preferLargePages([[maybe_unused]] const void *data, [[maybe_unused]] std::size_t size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t largePage = std::uintptr_t(2) << 20;
    if (size < 2 * largePage)
        return;
    // Only whole pages within the buffer: the advice applies to pages, and those at its edges may be shared with
    // other data.
    const auto from = (reinterpret_cast<std::uintptr_t>(data) + largePage - 1) & ~(largePage - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(largePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#endif
}

void takePagesNow([[maybe_unused]] void *data, [[maybe_unused]] std::size_t size)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (size == 0)
        return;
    // Whole pages around the buffer: those at its edges are mapped already or about to be, and taking them writes
    // nothing into them.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto from = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(data) + size + page - 1) & ~(page - 1);
    madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
#endif
}

} // namespace platform
