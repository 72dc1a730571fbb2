#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace platform {

// The memory the system could give this process now without swapping, in bytes; nothing where it cannot tell.
std::optional<std::size_t> availableMemory();

// The same from the text of /proc/meminfo: its MemAvailable line, in kB; nothing where there is none.
std::optional<std::size_t> availableMemoryIn(std::string_view meminfo);

} // namespace platform
