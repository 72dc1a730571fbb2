#include "byte_lines.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

constexpr std::size_t narrowLimit = UINT32_MAX;

// Appends the start of the row after each CR LF in `text`.
template <typename Starts> void indexBreaks(Starts &starts, std::string_view text)
{
    // Counted first, the index takes its room once: grown as it fills, it would hold up to three times that for a
    // while.
    starts.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '\n' && text[i - 1] == '\r')
            starts.push_back(static_cast<typename Starts::value_type>(i + 1));
    }
}

template <typename Starts> std::size_t rowOfIn(const Starts &starts, std::size_t offset)
{
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
}

} // namespace

ByteLines::ByteLines(std::string bytes) : m_bytes(std::move(bytes))
{
    if (m_bytes.size() > narrowLimit) {
        m_wide.push_back(0);
        indexBreaks(m_wide, m_bytes);
    } else {
        m_narrow.push_back(0);
        indexBreaks(m_narrow, m_bytes);
    }
}

void ByteLines::reserve(std::size_t bytes, std::size_t rows)
{
    m_bytes.reserve(bytes);
    if (wide())
        m_wide.reserve(rows);
    else
        m_narrow.reserve(rows);
}

void ByteLines::widen()
{
    m_wide.assign(m_narrow.begin(), m_narrow.end());
    std::vector<std::uint32_t>().swap(m_narrow);
}

void ByteLines::appendBreak()
{
    m_bytes.append("\r\n");
    if (!wide() && m_bytes.size() > narrowLimit)
        widen();
    if (wide())
        m_wide.push_back(m_bytes.size());
    else
        m_narrow.push_back(static_cast<std::uint32_t>(m_bytes.size()));
}

std::size_t ByteLines::rowOf(std::size_t offset) const
{
    return wide() ? rowOfIn(m_wide, offset) : rowOfIn(m_narrow, offset);
}

bool ByteLines::isBreakAt(std::size_t offset) const
{
    if (wide())
        return std::binary_search(m_wide.begin() + 1, m_wide.end(), offset + 2);
    return offset + 2 <= narrowLimit && std::binary_search(m_narrow.begin() + 1, m_narrow.end(), offset + 2);
}

std::size_t ByteLines::lineCount() const
{
    if (m_bytes.empty())
        return 0;
    const std::size_t last = rowCount() - 1;
    return rowStart(last) == m_bytes.size() ? last : rowCount();
}

ByteLines ByteLines::slice(std::size_t offset, std::size_t length) const
{
    ByteLines part;
    part.m_bytes = m_bytes.substr(offset, length);
    if (length > narrowLimit)
        part.widen();
    const std::size_t first = rowOf(offset) + 1;
    const std::size_t last = rowOf(offset + length) + 1;
    for (std::size_t row = first; row < last; ++row) {
        if (part.wide())
            part.m_wide.push_back(rowStart(row) - offset);
        else
            part.m_narrow.push_back(static_cast<std::uint32_t>(rowStart(row) - offset));
    }
    return part;
}

template <typename Starts>
void ByteLines::replaceStarts(Starts &starts, std::size_t offset, std::size_t length, const ByteLines &with)
{
    using Start = typename Starts::value_type;
    // The breaks within the replaced bytes go; those after them move by the change in size; those of `with`
    // come in between.
    const auto removedFrom = std::upper_bound(starts.begin(), starts.end(), offset);
    const auto removedTo = std::upper_bound(removedFrom, starts.end(), offset + length);
    const std::ptrdiff_t first = removedFrom - starts.begin();
    const std::ptrdiff_t last = removedTo - starts.begin();
    for (auto start = removedTo; start != starts.end(); ++start)
        *start = static_cast<Start>(*start - length + with.size());
    const auto added = static_cast<std::ptrdiff_t>(with.rowCount()) - 1;
    const std::ptrdiff_t removed = last - first;
    if (added > removed)
        starts.insert(starts.begin() + last, static_cast<std::size_t>(added - removed), 0);
    else
        starts.erase(starts.begin() + first + added, starts.begin() + last);
    for (std::ptrdiff_t i = 0; i < added; ++i)
        starts[static_cast<std::size_t>(first + i)] =
            static_cast<Start>(offset + with.rowStart(static_cast<std::size_t>(i + 1)));
}

void ByteLines::replace(std::size_t offset, std::size_t length, const ByteLines &with)
{
    if (!wide() && m_bytes.size() - length + with.size() > narrowLimit)
        widen(); // some start may no longer fit in 32 bits
    if (wide())
        replaceStarts(m_wide, offset, length, with);
    else
        replaceStarts(m_narrow, offset, length, with);
    m_bytes.replace(offset, length, with.m_bytes);
}

std::string ByteLines::take()
{
    std::string bytes = std::move(m_bytes);
    m_bytes.clear();
    m_narrow.assign(1, 0);
    std::vector<std::size_t>().swap(m_wide);
    return bytes;
}

} // namespace platform
