#include "byte_lines.h"

#include <algorithm>
#include <utility>

namespace platform {

ByteLines::ByteLines(std::string bytes) : m_bytes(std::move(bytes)), m_starts{0}
{
    // Looking for the LF finds the breaks at the speed of memchr; most lines hold no lone CR or LF.
    const std::string_view text(m_bytes);
    for (std::size_t lf = text.find('\n', 1); lf != std::string_view::npos; lf = text.find('\n', lf + 1)) {
        if (text[lf - 1] == '\r' && lf - 1 >= m_starts.back())
            m_starts.push_back(lf + 1);
    }
}

void ByteLines::appendBreak()
{
    m_bytes.append("\r\n");
    m_starts.push_back(m_bytes.size());
}

std::size_t ByteLines::rowOf(std::size_t offset) const
{
    return static_cast<std::size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), offset) - m_starts.begin()) - 1;
}

bool ByteLines::isBreakAt(std::size_t offset) const
{
    return std::binary_search(m_starts.begin() + 1, m_starts.end(), offset + 2);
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
    const auto first = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
    const auto last = std::upper_bound(first, m_starts.end(), offset + length);
    for (auto start = first; start != last; ++start)
        part.m_starts.push_back(*start - offset);
    return part;
}

void ByteLines::replace(std::size_t offset, std::size_t length, const ByteLines &with)
{
    // The breaks within the replaced bytes go; those after them move by the change in size; those of `with`
    // come in between.
    const auto removedFrom = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
    const auto removedTo = std::upper_bound(removedFrom, m_starts.end(), offset + length);
    const std::ptrdiff_t first = removedFrom - m_starts.begin();
    const std::ptrdiff_t last = removedTo - m_starts.begin();
    for (auto start = removedTo; start != m_starts.end(); ++start)
        *start = *start - length + with.size();
    const std::ptrdiff_t added = static_cast<std::ptrdiff_t>(with.m_starts.size()) - 1;
    const std::ptrdiff_t removed = last - first;
    if (added > removed)
        m_starts.insert(m_starts.begin() + last, static_cast<std::size_t>(added - removed), 0);
    else
        m_starts.erase(m_starts.begin() + first + added, m_starts.begin() + last);
    for (std::ptrdiff_t i = 0; i < added; ++i)
        m_starts[static_cast<std::size_t>(first + i)] = offset + with.m_starts[static_cast<std::size_t>(i + 1)];
    m_bytes.replace(offset, length, with.m_bytes);
}

std::string ByteLines::take()
{
    std::string bytes = std::move(m_bytes);
    m_bytes.clear();
    m_starts.assign(1, 0);
    return bytes;
}

} // namespace platform
