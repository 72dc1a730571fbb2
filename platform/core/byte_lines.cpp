#include "byte_lines.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// Appends the start of every row that a CR LF begins, for the breaks whose CR lies in [from, to) of `bytes`.
void addBreaks(std::vector<std::size_t> &starts, std::string_view bytes, std::size_t from, std::size_t to)
{
    // Looking for the LF finds the breaks at the speed of memchr; most lines hold no lone CR or LF.
    for (std::size_t lf = bytes.find('\n', from + 1); lf != std::string_view::npos && lf <= to;
         lf = bytes.find('\n', lf + 1)) {
        if (bytes[lf - 1] == '\r')
            starts.push_back(lf + 1);
    }
}

} // namespace

ByteLines::ByteLines(std::string bytes) : m_bytes(std::move(bytes)), m_starts{0}
{
    if (!m_bytes.empty())
        addBreaks(m_starts, m_bytes, 0, m_bytes.size());
}

std::size_t ByteLines::rowOf(std::size_t offset) const
{
    return static_cast<std::size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), offset) - m_starts.begin()) - 1;
}

std::size_t ByteLines::lineCount() const
{
    if (m_bytes.empty())
        return 0;
    const std::size_t last = rowCount() - 1;
    return rowStart(last) == m_bytes.size() ? last : rowCount();
}

void ByteLines::replace(std::size_t offset, std::size_t length, std::string_view with)
{
    // Breaks wholly before the change and wholly after it stay; only a break with a byte in the change or
    // beside it (a CR just before, an LF just after) can appear or go.
    const auto keptBefore = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
    const auto keptAfter = std::lower_bound(keptBefore, m_starts.end(), offset + length + 2);
    m_bytes.replace(offset, length, with);

    std::vector<std::size_t> found;
    const std::size_t scanFrom = offset == 0 ? 0 : offset - 1;
    if (!m_bytes.empty())
        addBreaks(found, m_bytes, scanFrom, std::min(offset + with.size(), m_bytes.size() - 1));

    const std::size_t removedFrom = static_cast<std::size_t>(keptBefore - m_starts.begin());
    const std::size_t removedTo = static_cast<std::size_t>(keptAfter - m_starts.begin());
    for (std::size_t i = removedTo; i < m_starts.size(); ++i)
        m_starts[i] = m_starts[i] - length + with.size();
    const auto first = m_starts.begin() + static_cast<std::ptrdiff_t>(removedFrom);
    const auto tail = m_starts.erase(first, m_starts.begin() + static_cast<std::ptrdiff_t>(removedTo));
    m_starts.insert(tail, found.begin(), found.end());
}

std::string ByteLines::take()
{
    std::string bytes = std::move(m_bytes);
    m_bytes.clear();
    m_starts.assign(1, 0);
    return bytes;
}

} // namespace platform
