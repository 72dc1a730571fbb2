#include "platform/core/available_memory.h"

#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace platform {

std::optional<std::size_t> availableMemory()
{
    // MemAvailable counts the caches the kernel would drop; free pages alone would count too little.
    std::ifstream file("/proc/meminfo");
    const std::string meminfo((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (const auto bytes = availableMemoryIn(meminfo))
        return bytes;
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return std::nullopt;
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
}

} // namespace platform
