#pragma once

#include <cstddef>
#include <cstring>

namespace platform {

// The last `byte` among the first `size` bytes at `bytes`, or nullptr: memrchr, where the C library has it.
inline const char *lastByte(const char *bytes, char byte, std::size_t size)
{
#if defined(__GLIBC__)
    return static_cast<const char *>(memrchr(bytes, byte, size));
#else
    for (std::size_t i = size; i > 0; --i) {
        if (bytes[i - 1] == byte)
            return bytes + i - 1;
    }
    return nullptr;
#endif
}

} // namespace platform
