#pragma once

#include <cstddef>
#include <string_view>

namespace tovrin {

// How much text an area takes from a file. An area costs its bytes and an index of its lines, however long the
// lines, so the bounds are what memory allows; the bytes and lines are bounded so that a text that would not fit is
// refused before the area changes, and the line length is bounded only where a caller asks for it.
struct AreaCapacity
{
    std::size_t bytes;      // the area's text, CR LF included
    std::size_t lines;      // lines of the text
    std::size_t lineLength; // bytes of its longest line
};

// The capacity when `available` bytes of memory are free: a file is read whole and then made the area's text (a
// lone LF growing into CR LF), so both may be held at once beside the text the area keeps for Undo; each line
// costs a place in the area's index.
AreaCapacity capacityFor(std::size_t available);

// The capacity from the memory free now; with no limit but the address space where the system cannot tell.
AreaCapacity areaCapacity();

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
