#include "area_capacity.h"

#include "available_memory.h"

#include <cstdint>

namespace tovrin {

AreaCapacity capacityFor(std::size_t available)
{
    // The file's bytes, its text and the text an Undo gives back: three copies at the most.
    constexpr std::size_t copies = 3;
    // A line's place in the index, and room for the index to grow.
    constexpr std::size_t lineCost = 2 * sizeof(std::size_t);
    return {available / copies, available / lineCost, SIZE_MAX};
}

AreaCapacity areaCapacity()
{
    return capacityFor(platform::availableMemory().value_or(SIZE_MAX));
}

bool fitsInArea(std::string_view text, const AreaCapacity &capacity)
{
    if (text.size() > capacity.bytes)
        return false;
    std::size_t lines = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", start);
        const std::size_t length = (end == std::string_view::npos ? text.size() : end) - start;
        if (length > capacity.lineLength)
            return false;
        if (end == std::string_view::npos) {
            lines += length > 0 ? 1 : 0; // a text that ends with a break has no line after it
            return lines <= capacity.lines;
        }
        if (++lines > capacity.lines)
            return false;
        start = end + 2;
    }
}

} // namespace tovrin
