#include "tovrin/core/area_capacity.h"

#include "platform/core/available_memory.h"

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

std::size_t storedFileLimit(const AreaCapacity &capacity)
{
    // The densest records come with the shortest lines: a line that is only a zero byte (three bytes of text
    // with its line break) stores as four. Twice the text, and the trailer's fixed bytes, is more than any needs.
    constexpr std::size_t fixed = 64;
    if (capacity.bytes > (SIZE_MAX - fixed) / 2)
        return SIZE_MAX;
    return 2 * capacity.bytes + fixed;
}

bool AreaMeasure::add(std::size_t bytes, bool endsLine)
{
    m_lineLength += bytes;
    m_bytes += bytes + (endsLine ? 2 : 0);
    if (m_lineLength > m_capacity.lineLength || m_bytes > m_capacity.bytes)
        return false;
    if (endsLine) {
        m_lineLength = 0;
        if (++m_lines > m_capacity.lines)
            return false;
    }
    return true;
}

bool AreaMeasure::finish()
{
    // A text that ends with a break has no line after it.
    if (m_lineLength > 0)
        ++m_lines;
    m_lineLength = 0;
    return m_lines <= m_capacity.lines;
}

bool fitsInArea(std::string_view text, const AreaCapacity &capacity)
{
    AreaMeasure measure(capacity);
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos)
            return measure.add(text.size() - start, false) && measure.finish();
        if (!measure.add(end - start, true))
            return false;
        start = end + 2;
    }
}

} // namespace tovrin
