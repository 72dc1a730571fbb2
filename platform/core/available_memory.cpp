/*
 * Finds the MemAvailable number in the given text and turns it from KiB into bytes.
 */
#include "platform/core/available_memory.h"

#include <charconv>
#include <cstdint>

namespace platform {

std::optional<std::size_t> availableMemoryIn(std::string_view meminfo)
{
    constexpr std::string_view key = "MemAvailable:";
    std::size_t at = meminfo.find(key);
    // The key has to begin a line.
    if (at == std::string_view::npos || (at > 0 && meminfo[at - 1] != '\n'))
        return std::nullopt;
    at = meminfo.find_first_not_of(' ', at + key.size());
    if (at == std::string_view::npos)
        return std::nullopt;
    std::size_t kib = 0;
    const auto [end, error] = std::from_chars(meminfo.data() + at, meminfo.data() + meminfo.size(), kib);
    // The last test keeps the product within size_t; 2048 gives 2097152 bytes.
    if (error != std::errc() || end == meminfo.data() + at || kib > SIZE_MAX / 1024)
        return std::nullopt;
    return kib * 1024;
}

} // namespace platform
