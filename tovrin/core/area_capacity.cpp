#include "area_capacity.h"

namespace tovrin {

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
