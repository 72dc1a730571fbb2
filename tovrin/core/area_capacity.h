#pragma once

#include <cstddef>
#include <string_view>

namespace tovrin {

// How much text an area takes from a file. The text widget's cost grows with the lines (each its own block) and
// with the longest line (laid out whole to be shown), not only with the bytes, so all three are bounded; the
// numbers keep the worst text of any shape within what a desktop can hold twice, once in each area.
struct AreaCapacity
{
    std::size_t bytes;      // the area's text, CR LF included
    std::size_t lines;      // lines of the text
    std::size_t lineLength; // bytes of its longest line
};

inline constexpr AreaCapacity areaCapacity{std::size_t(64) << 20, std::size_t(1) << 20, std::size_t(256) << 10};

// The most bytes a file of a text within the capacity can hold: its stored form keeps every byte of the text
// once and adds less than one byte of trailer for each of them, so a larger file is refused unread.
std::size_t storedFileLimit(const AreaCapacity &capacity);

// Measures a text against every limit of a capacity as its lines come, in pieces.
class AreaMeasure
{
public:
    explicit AreaMeasure(const AreaCapacity &capacity) : m_capacity(capacity) {}
    // The next `bytes` bytes of the current line, and whether a line break follows them; false once the text
    // so far goes beyond a limit.
    bool add(std::size_t bytes, bool endsLine);
    // After the text's last piece: whether the whole text lies within every limit.
    bool finish();

private:
    const AreaCapacity &m_capacity;
    std::size_t m_bytes = 0;
    std::size_t m_lines = 0;
    std::size_t m_lineLength = 0;
};

// Whether an area text (CR LF between lines, no other line break) lies within every limit of `capacity`.
bool fitsInArea(std::string_view text, const AreaCapacity &capacity);

} // namespace tovrin
