#include "platform/core/available_memory.h"

#include <windows.h>

namespace platform {

std::optional<std::size_t> availableMemory()
{
    // What the system could give without paging out: the free memory and the caches it would drop.
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return std::nullopt;
    return static_cast<std::size_t>(status.ullAvailPhys);
}

} // namespace platform
