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

// Whether an area text (CR LF between lines, no other line break) lies within every limit of `capacity`.
bool fitsInArea(std::string_view text, const AreaCapacity &capacity);

} // namespace tovrin
