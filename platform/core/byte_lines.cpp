#include "byte_lines.h"

#include "large_pages.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

constexpr std::size_t narrowLimit = UINT32_MAX;

// Calls `found` with the offset just after each CR LF in `text`, in order.
template <typename Found> void forEachBreakEnd(std::string_view text, Found &&found)
{
    const char *const data = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    bool crBefore = false; // the byte before i is a CR
#if defined(__SSE2__)
    // Sixteen bytes at a time: a text of empty lines has a break in every other byte, a text of prose one in
    // every few dozen.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)));
        const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
        unsigned ends = lfs & ((crs << 1) | (crBefore ? 1U : 0U));
        crBefore = (crs & 0x8000U) != 0;
        for (; ends != 0; ends &= ends - 1)
            found(i + static_cast<std::size_t>(__builtin_ctz(ends)) + 1);
    }
#endif
    for (; i < size; ++i) {
        if (data[i] == '\n' && crBefore)
            found(i + 1);
        crBefore = data[i] == '\r';
    }
}

// The CR LF pairs in `text`.
std::size_t countBreaks(std::string_view text)
{
    std::size_t breaks = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // In byte lanes, added up before they can overflow.
    const __m128i zero = _mm_setzero_si128();
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    __m128i crBefore = zero; // lane j: the byte before byte j is a CR
    __m128i counts = zero;
    int counted = 0;
    const auto addUp = [&] {
        const __m128i sums = _mm_sad_epu8(counts, zero);
        breaks += static_cast<std::size_t>(_mm_extract_epi16(sums, 0) + _mm_extract_epi16(sums, 4));
        counts = zero;
        counted = 0;
    };
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + i));
        const __m128i crs = _mm_cmpeq_epi8(block, cr);
        counts = _mm_sub_epi8(counts,
                              _mm_and_si128(_mm_cmpeq_epi8(block, lf), _mm_or_si128(_mm_slli_si128(crs, 1), crBefore)));
        crBefore = _mm_srli_si128(crs, 15);
        if (++counted == 255)
            addUp();
    }
    addUp();
#endif
    for (i = std::max<std::size_t>(i, 1); i < text.size(); ++i)
        breaks += text[i] == '\n' && text[i - 1] == '\r' ? 1 : 0;
    return breaks;
}

template <typename Starts> void reserveStarts(Starts &starts, std::size_t rows)
{
    if (rows <= starts.capacity())
        return;
    starts.reserve(rows);
    preferLargePages(starts.data() + starts.size(), (starts.capacity() - starts.size()) * sizeof(starts[0]));
}

// Appends the start of the row after each CR LF in `text`.
template <typename Starts> void indexBreaks(Starts &starts, std::string_view text)
{
    // Counted first, the index takes its room once: grown as it fills, it would hold up to three times that for a
    // while.
    using Start = typename Starts::value_type;
    const std::size_t first = starts.size();
    const std::size_t count = first + countBreaks(text);
    reserveStarts(starts, count);
    starts.resize(count);
    Start *next = starts.data() + first;
    forEachBreakEnd(text, [&next](std::size_t end) { *next++ = static_cast<Start>(end); });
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
    if (bytes > m_bytes.capacity()) {
        m_bytes.reserve(bytes);
        preferLargePages(m_bytes.data() + m_bytes.size(), m_bytes.capacity() - m_bytes.size());
    }
    if (!wide() && bytes > narrowLimit)
        widen(); // the starts of so long a text take 64 bits, and the index is to take its room once
    if (wide())
        reserveStarts(m_wide, rows);
    else
        reserveStarts(m_narrow, rows);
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

void ByteLines::appendWithBreaks(std::string_view bytes)
{
    if (bytes.empty())
        return;
    const std::size_t at = m_bytes.size();
    const bool joined = at > 0 && m_bytes.back() == '\r' && bytes.front() == '\n';
    m_bytes.append(bytes);
    if (!wide() && m_bytes.size() > narrowLimit)
        widen();
    const auto index = [&](auto &starts) {
        using Start = typename std::remove_reference_t<decltype(starts)>::value_type;
        // Counted first, while the piece is fresh in the cache, so that the starts are written in place.
        const std::size_t first = starts.size();
        starts.resize(first + countBreaks(bytes) + (joined ? 1 : 0));
        Start *next = starts.data() + first;
        if (joined)
            *next++ = static_cast<Start>(at + 1);
        forEachBreakEnd(bytes, [&next, at](std::size_t end) { *next++ = static_cast<Start>(at + end); });
    };
    if (wide())
        index(m_wide);
    else
        index(m_narrow);
}

template <typename Starts>
std::size_t ByteLines::nextRowLongerIn(const Starts &starts, std::size_t from, std::size_t length) const
{
    using Start = typename Starts::value_type;
    const std::size_t last = starts.size() - 1;
    // A row before the last is longer when the next one starts more than `length` and its line break after it.
    if (length <= std::numeric_limits<Start>::max() - 2) {
        const auto span = static_cast<Start>(length + 2);
        const Start *const data = starts.data();
        std::size_t row = from;
        if constexpr (sizeof(Start) == 4) {
#if defined(__SSE2__)
            // Four rows at a time: a text of short lines has millions of rows to pass.
            const __m128i sign = _mm_set1_epi32(INT32_MIN); // to compare without sign
            const __m128i limit = _mm_xor_si128(_mm_set1_epi32(static_cast<int>(span)), sign);
            for (; row + 4 <= last; row += 4) {
                const __m128i starts4 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + row));
                const __m128i nexts4 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + row + 1));
                const __m128i longer = _mm_cmpgt_epi32(_mm_xor_si128(_mm_sub_epi32(nexts4, starts4), sign), limit);
                if (_mm_movemask_epi8(longer) != 0)
                    break;
            }
#endif
        }
        for (; row < last; ++row) {
            if (static_cast<Start>(data[row + 1] - data[row]) > span)
                return row;
        }
        from = std::max(from, last);
    }
    return from <= last && m_bytes.size() - starts[last] > length ? last : starts.size();
}

std::size_t ByteLines::nextRowLongerThan(std::size_t from, std::size_t length) const
{
    if (from >= rowCount())
        return rowCount();
    return wide() ? nextRowLongerIn(m_wide, from, length) : nextRowLongerIn(m_narrow, from, length);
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
    if (const std::size_t size = m_bytes.size() - length + with.size(); size > m_bytes.capacity()) {
        // Moved to a room half as large again, so that typing moves a long text seldom, and into large pages,
        // so that moving it costs a copy and little more.
        std::string larger;
        larger.reserve(std::max(size, m_bytes.capacity() + m_bytes.capacity() / 2));
        preferLargePages(larger.data(), larger.capacity());
        larger.append(m_bytes);
        m_bytes.swap(larger);
    }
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
