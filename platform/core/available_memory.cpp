#include "available_memory.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace platform {

std::optional<std::size_t> availableMemoryIn(std::string_view meminfo)
{
    constexpr std::string_view key = "MemAvailable:";
    std::size_t at = meminfo.find(key);
    if (at == std::string_view::npos || (at > 0 && meminfo[at - 1] != '\n'))
        return std::nullopt;
    at = meminfo.find_first_not_of(' ', at + key.size());
    if (at == std::string_view::npos)
        return std::nullopt;
    std::size_t kib = 0;
    const auto [end, error] = std::from_chars(meminfo.data() + at, meminfo.data() + meminfo.size(), kib);
    if (error != std::errc() || end == meminfo.data() + at || kib > SIZE_MAX / 1024)
        return std::nullopt;
    return kib * 1024;
}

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
