#include "platform/core/byte_lines.h"

#include "platform/core/large_pages.h"
#include "platform/core/side_by_side.h"

#include <algorithm>
#include <atomic>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// Calls `found` with the offset just after each CR LF in `text`, in order; where sixteen bytes from `at` on are
// eight CR LF pairs and nothing else, `eightPairs(at)` may take them all at once, saying so.
template <typename Found, typename EightPairs>
void forEachBreakEnd(std::string_view text, Found &&found, EightPairs &&eightPairs)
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
        if (crs == 0x5555U && lfs == 0xAAAAU && !crBefore && eightPairs(i))
            continue;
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

// What one part of a text read side by side found: its line breaks, as the steps between their ends, and how it
// meets the parts beside it.
struct ReadPart
{
    bool paired = true;        // no zero byte, and each CR and LF one of a pair (those at its edges as below)
    bool startsWithLf = false; // its first byte is an LF, which ends a break only after a CR
    bool endsWithCr = false;   // its last byte is a CR, which starts a break only before an LF
    std::size_t breaks = 0;
    std::size_t firstEnd = 0; // where its first break ends
    std::size_t lastEnd = 0;
    // From each break's end to the next one's, UINT16_MAX for a step as long or longer, which is kept beside,
    // with the number of its break in the part.
    std::vector<std::uint16_t> steps;
    std::vector<std::pair<std::size_t, std::size_t>> longSteps;

    void addBreak(std::size_t end)
    {
        if (breaks == 0) {
            firstEnd = end;
        } else {
            const std::size_t step = end - lastEnd;
            if (step >= UINT16_MAX) [[unlikely]]
                longSteps.emplace_back(breaks, step);
            steps.push_back(static_cast<std::uint16_t>(std::min<std::size_t>(step, UINT16_MAX)));
        }
        lastEnd = end;
        ++breaks;
    }
};

// Finds the breaks among the bytes from `from` up to `to` of a part, and whether the part is still paired; `crBefore`
// says whether the byte before `from` is a CR of the part, and then whether the last byte is.
void scanPart(const char *data, std::size_t from, std::size_t to, bool &crBefore, ReadPart &part)
{
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= to; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, zero)));
        const auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)));
        const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
        // Each LF after a CR and each CR before an LF, a CR at the end waiting for the next block.
        const unsigned afterCr = ((crs << 1) | (crBefore ? 1U : 0U)) & 0xFFFFU;
        if ((zeros | (lfs ^ afterCr)) != 0) {
            part.paired = false;
            return;
        }
        crBefore = (crs & 0x8000U) != 0;
        for (unsigned ends = lfs; ends != 0; ends &= ends - 1)
            part.addBreak(i + static_cast<std::size_t>(__builtin_ctz(ends)) + 1);
    }
#endif
    for (; i < to; ++i) {
        const char byte = data[i];
        if (byte == '\0' || (byte == '\n') != crBefore) {
            part.paired = false;
            return;
        }
        if (byte == '\n')
            part.addBreak(i + 1);
        crBefore = byte == '\r';
    }
}

} // namespace

ByteLines::ByteLines(std::string bytes) : m_bytes(std::move(bytes)), m_steps{0}, m_marks{0}
{
    indexBreaks(0, false);
}

void ByteLines::indexBreaks(std::size_t from, bool joined)
{
    // Counted first, the index takes its room once, and its entries are written in place.
    const std::string_view text = std::string_view(m_bytes).substr(from);
    std::size_t row = m_steps.size();
    const std::size_t rows = row + countBreaks(text) + (joined ? 1 : 0);
    if (rows > m_steps.capacity())
        reserve(0, std::max(rows, m_steps.capacity() + m_steps.capacity() / 2));
    m_steps.resize(rows);
    m_marks.resize((rows - 1) / markEvery + 1);
    std::uint16_t *const steps = m_steps.data();
    std::size_t *const marks = m_marks.data();
    std::size_t last = m_lastStart;
    const auto add = [&](std::size_t start) {
        const std::size_t step = start - last;
        if (step >= longStep) [[unlikely]]
            keepLongStep(row, step);
        steps[row] = static_cast<std::uint16_t>(std::min<std::size_t>(step, longStep));
        if (row % markEvery == 0)
            marks[row / markEvery] = start;
        last = start;
        ++row;
    };
    // Empty rows eight at a time, where they start where the row before them does: a text of empty lines has a
    // row every two bytes.
    const auto eightEmpty = [&](std::size_t at) {
        if (from + at != last)
            return false;
        std::fill_n(steps + row, 8, std::uint16_t(2));
        if (const std::size_t marked = (row + markEvery - 1) / markEvery * markEvery; marked < row + 8)
            marks[marked / markEvery] = last + 2 * (marked - row + 1);
        row += 8;
        last += 16;
        return true;
    };
    if (joined)
        add(from + 1);
    forEachBreakEnd(
        text, [&add, from](std::size_t end) { add(from + end); }, eightEmpty);
    m_lastStart = last;
}

bool ByteLines::readPairedText(std::size_t size,
                               const std::function<std::size_t(std::size_t, char *, std::size_t)> &read)
{
    if (size == 0)
        return true;
    // Parts of a few MiB at least, read a piece at a time, so that each piece is looked at while it is fresh in
    // the cache.
    constexpr std::size_t leastPart = std::size_t(4) << 20;
    constexpr std::size_t piece = std::size_t(256) << 10;
    const std::size_t parts = std::clamp<std::size_t>(size / leastPart, 1, sideBySideParts());
    const auto partFrom = [&](std::size_t part) { return size / parts * part; };
    const auto partTo = [&](std::size_t part) { return part + 1 == parts ? size : partFrom(part + 1); };

    // The text's pages are taken side by side first: taking them costs more than filling them.
    reserve(size, 1);
    runSideBySide(
        parts, [&](std::size_t part) { takePagesNow(m_bytes.data() + partFrom(part), partTo(part) - partFrom(part)); });
    m_bytes.resize(size);

    std::vector<ReadPart> found(parts);
    std::atomic<bool> givenUp{false};
    runSideBySide(parts, [&](std::size_t part) {
        ReadPart &mine = found[part];
        const std::size_t from = partFrom(part);
        const std::size_t to = partTo(part);
        mine.steps.reserve((to - from) / 16);
        char *const data = m_bytes.data();
        bool crBefore = false;
        for (std::size_t at = from; at < to && mine.paired; at += piece) {
            const std::size_t length = std::min(piece, to - at);
            if (givenUp.load(std::memory_order_relaxed) || read(at, data + at, length) != length) {
                mine.paired = false;
                break;
            }
            if (at == from && from > 0 && data[from] == '\n') {
                // A break the part before may start.
                mine.startsWithLf = true;
                crBefore = true;
            }
            scanPart(data, at, at + length, crBefore, mine);
        }
        mine.endsWithCr = crBefore;
        if (!mine.paired)
            givenUp = true;
    });
    bool paired = !found.back().endsWithCr;
    for (std::size_t part = 0; part < parts; ++part)
        paired = paired && found[part].paired && (part == 0 || found[part - 1].endsWithCr == found[part].startsWithLf);
    if (!paired) {
        *this = ByteLines();
        return false;
    }

    // Each part's breaks go into the index at their rows, side by side: the first row after a part's first break
    // is one more than the breaks before it.
    std::vector<std::size_t> firstRow(parts);
    std::vector<std::size_t> endBefore(parts); // where the last break before the part ends, or 0
    std::size_t rows = 1;
    std::size_t lastEnd = 0;
    for (std::size_t part = 0; part < parts; ++part) {
        firstRow[part] = rows;
        endBefore[part] = lastEnd;
        rows += found[part].breaks;
        if (found[part].breaks > 0)
            lastEnd = found[part].lastEnd;
    }
    m_steps.resize(rows);
    m_marks.resize((rows - 1) / markEvery + 1);
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> longSteps(parts);
    runSideBySide(parts, [&](std::size_t part) {
        const ReadPart &mine = found[part];
        std::uint16_t *const steps = m_steps.data();
        std::size_t *const marks = m_marks.data();
        std::size_t row = firstRow[part];
        std::size_t start = mine.firstEnd;
        std::size_t step = mine.firstEnd - endBefore[part];
        auto nextLong = mine.longSteps.begin();
        for (std::size_t i = 0; i < mine.breaks; ++i, ++row) {
            if (i > 0) {
                step = mine.steps[i - 1];
                if (step == UINT16_MAX)
                    step = (nextLong++)->second;
                start += step;
            }
            if (step >= ByteLines::longStep) [[unlikely]]
                longSteps[part].emplace_back(row, step);
            steps[row] = static_cast<std::uint16_t>(std::min<std::size_t>(step, ByteLines::longStep));
            if (row % markEvery == 0)
                marks[row / markEvery] = start;
        }
    });
    for (const auto &kept : longSteps)
        m_longSteps.insert(m_longSteps.end(), kept.begin(), kept.end());
    m_lastStart = lastEnd;
    return true;
}

void ByteLines::copyLinesOf(const ByteLines &other, const std::function<void(std::size_t, std::size_t)> &copied)
{
    // The index is the other's, with a row after a line break added at the end.
    const bool breakAdded = !other.empty() && other.m_lastStart != other.size();
    const std::size_t size = other.size() + (breakAdded ? 2 : 0);
    m_steps = other.m_steps;
    m_marks = other.m_marks;
    m_longSteps = other.m_longSteps;
    m_lastStart = other.m_lastStart;
    if (breakAdded)
        addRow(size);
    if (size == 0)
        return;

    // Parts of whole rows, of about equal size; a part within a long row of the part before has no rows.
    constexpr std::size_t leastPart = std::size_t(4) << 20;
    constexpr std::size_t piece = std::size_t(256) << 10;
    const std::size_t parts = std::clamp<std::size_t>(size / leastPart, 1, sideBySideParts());
    std::vector<std::size_t> bounds{0};
    for (std::size_t part = 1; part < parts; ++part)
        bounds.push_back(std::max(bounds.back(), other.rowOf(other.size() / parts * part)));
    bounds.push_back(other.rowCount());

    reserve(size, 1);
    const auto partFrom = [&](std::size_t part) { return other.rowStart(bounds[part]); };
    const auto partTo = [&](std::size_t part) { return part + 1 == parts ? size : partFrom(part + 1); };
    runSideBySide(
        parts, [&](std::size_t part) { takePagesNow(m_bytes.data() + partFrom(part), partTo(part) - partFrom(part)); });
    m_bytes.resize(size);
    if (breakAdded)
        m_bytes.replace(other.size(), 2, "\r\n");
    runSideBySide(parts, [&](std::size_t part) {
        const std::size_t lastRow = bounds[part + 1];
        std::size_t row = bounds[part]; // the first row not yet handed over
        if (row == lastRow)
            return;
        std::size_t next = other.rowStart(row); // and where it starts
        const std::size_t to = std::min(partTo(part), other.size());
        for (std::size_t at = partFrom(part); at < to;) {
            const std::size_t length = std::min(piece, to - at);
            std::copy_n(other.m_bytes.data() + at, length, m_bytes.data() + at);
            at += length;
            // The rows whose bytes and line break are all there now.
            const std::size_t from = row;
            while (row + 1 < other.rowCount() && row < lastRow && next + other.step(row + 1) <= at)
                next += other.step(++row);
            if (at == to)
                row = lastRow; // the empty row after the last line break too
            if (row > from)
                copied(from, row);
        }
    });
}

void ByteLines::reserve(std::size_t bytes, std::size_t rows)
{
    if (bytes > m_bytes.capacity()) {
        m_bytes.reserve(bytes);
        preferLargePages(m_bytes.data() + m_bytes.size(), m_bytes.capacity() - m_bytes.size());
    }
    if (rows > m_steps.capacity()) {
        m_steps.reserve(rows);
        preferLargePages(m_steps.data() + m_steps.size(), (m_steps.capacity() - m_steps.size()) * sizeof(m_steps[0]));
        m_marks.reserve(rows / markEvery + 1);
    }
}

void ByteLines::keepLongStep(std::size_t row, std::size_t step)
{
    m_longSteps.emplace_back(row, step);
}

std::size_t ByteLines::longStepOf(std::size_t row) const
{
    return std::lower_bound(m_longSteps.begin(), m_longSteps.end(), std::pair<std::size_t, std::size_t>(row, 0))
        ->second;
}

void ByteLines::appendWithBreaks(std::string_view bytes)
{
    if (bytes.empty())
        return;
    const std::size_t at = m_bytes.size();
    const bool joined = at > 0 && m_bytes.back() == '\r' && bytes.front() == '\n';
    m_bytes.append(bytes);
    indexBreaks(at, joined);
}

std::pair<std::size_t, std::size_t> ByteLines::locate(std::size_t offset) const
{
    const auto mark =
        static_cast<std::size_t>(std::upper_bound(m_marks.begin(), m_marks.end(), offset) - m_marks.begin()) - 1;
    std::size_t row = mark * markEvery;
    std::size_t start = m_marks[mark];
    const std::size_t last = std::min(rowCount(), row + markEvery);
    for (; row + 1 < last; ++row) {
        const std::size_t next = start + step(row + 1);
        if (next > offset)
            break;
        start = next;
    }
    return {row, start};
}

std::size_t ByteLines::rowOf(std::size_t offset) const
{
    return locate(offset).first;
}

bool ByteLines::isBreakAt(std::size_t offset) const
{
    if (offset + 2 > m_bytes.size())
        return false;
    const auto [row, start] = locate(offset + 2);
    return row > 0 && start == offset + 2;
}

std::size_t ByteLines::nextRowLongerThan(std::size_t from, std::size_t length) const
{
    const std::size_t last = rowCount() - 1;
    if (from > last)
        return rowCount();
    // A row before the last is longer when the next one starts more than `length` and its line break after it.
    std::size_t row = from;
    if (length < longStep - 2) {
        const std::uint16_t *const steps = m_steps.data();
        const auto span = static_cast<std::uint16_t>(length + 2);
#if defined(__SSE2__)
        // Eight rows at a time: a text of short lines has millions of rows to pass. A step kept beside is
        // longer than any such span.
        const __m128i limit = _mm_set1_epi16(static_cast<short>(span));
        const __m128i zero = _mm_setzero_si128();
        for (; row + 8 <= last; row += 8) {
            const __m128i next8 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(steps + row + 1));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(next8, limit), zero)) != 0xFFFF)
                break;
        }
#endif
        for (; row < last; ++row) {
            if (steps[row + 1] > span)
                return row;
        }
    } else {
        for (; row < last; ++row) {
            if (step(row + 1) - 2 > length)
                return row;
        }
    }
    return m_bytes.size() - m_lastStart > length ? last : rowCount();
}

std::size_t ByteLines::lineCount() const
{
    if (m_bytes.empty())
        return 0;
    const std::size_t last = rowCount() - 1;
    return m_lastStart == m_bytes.size() ? last : rowCount();
}

ByteLines ByteLines::slice(std::size_t offset, std::size_t length) const
{
    ByteLines part;
    part.m_bytes = m_bytes.substr(offset, length);
    auto [row, start] = locate(offset);
    const std::size_t last = rowOf(offset + length);
    part.reserve(0, last - row + 1);
    for (; row < last; ++row) {
        start += step(row + 1);
        part.addRow(start - offset);
    }
    return part;
}

void ByteLines::markRows(std::size_t from, std::size_t start, std::size_t to)
{
    for (std::size_t row = from + 1; row <= to; ++row) {
        start += step(row);
        if (row % markEvery == 0)
            m_marks[row / markEvery] = start;
    }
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
    // The rows that start within the replaced bytes go, those of `with` come in their place, and the steps from
    // the row before them and to the row after them change; the rows after that keep their steps and move on.
    const auto [first, firstStart] = locate(offset);
    const std::size_t last = rowOf(offset + length);
    const bool rowAfter = last + 1 < rowCount();
    const std::size_t afterStart = rowAfter ? rowStart(last + 1) + with.size() - length : 0;
    const std::size_t added = with.rowCount() - 1;
    std::vector<std::size_t> steps; // the new steps from row first + 1 on
    steps.reserve(added + 1);
    std::size_t start = firstStart;
    with.forEachRow(1, with.rowCount(), [&](std::string_view row) {
        const auto rowStartInWith = static_cast<std::size_t>(row.data() - with.m_bytes.data());
        steps.push_back(offset + rowStartInWith - start);
        start = offset + rowStartInWith;
    });
    if (rowAfter)
        steps.push_back(afterStart - start);

    const std::size_t from = first + 1;
    const std::size_t oldCount = last - first + (rowAfter ? 1 : 0);
    const auto rowShift = static_cast<std::ptrdiff_t>(steps.size()) - static_cast<std::ptrdiff_t>(oldCount);
    // The steps kept beside: those of the rows replaced go, those after move with their rows.
    const auto longFrom =
        std::lower_bound(m_longSteps.begin(), m_longSteps.end(), std::pair<std::size_t, std::size_t>(from, 0));
    const auto longTo =
        std::lower_bound(longFrom, m_longSteps.end(), std::pair<std::size_t, std::size_t>(from + oldCount, 0));
    for (auto moved = longTo; moved != m_longSteps.end(); ++moved)
        moved->first = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(moved->first) + rowShift);
    std::vector<std::pair<std::size_t, std::size_t>> longAdded;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i] >= longStep)
            longAdded.emplace_back(from + i, steps[i]);
    }
    m_longSteps.insert(m_longSteps.erase(longFrom, longTo), longAdded.begin(), longAdded.end());

    const auto at = m_steps.begin() + static_cast<std::ptrdiff_t>(from);
    if (steps.size() > oldCount)
        m_steps.insert(at + static_cast<std::ptrdiff_t>(oldCount), steps.size() - oldCount, 0);
    else
        m_steps.erase(at + static_cast<std::ptrdiff_t>(steps.size()), at + static_cast<std::ptrdiff_t>(oldCount));
    for (std::size_t i = 0; i < steps.size(); ++i)
        m_steps[from + i] = static_cast<std::uint16_t>(std::min<std::size_t>(steps[i], longStep));

    m_bytes.replace(offset, length, with.m_bytes);
    // The marks of the rows after the first: where rows came or went, all of them worked out again from the steps;
    // else those of the rows whose steps changed, and the rest moved on by the change in size.
    m_marks.resize((rowCount() - 1) / markEvery + 1);
    const std::size_t changedTo = from + steps.size() - 1;
    if (rowShift == 0) {
        markRows(first, firstStart, std::min(changedTo, rowCount() - 1));
        const auto moved = static_cast<std::ptrdiff_t>(with.size()) - static_cast<std::ptrdiff_t>(length);
        for (std::size_t mark = changedTo / markEvery + 1; mark < m_marks.size(); ++mark)
            m_marks[mark] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(m_marks[mark]) + moved);
    } else {
        markRows(first, firstStart, rowCount() - 1);
    }
    m_lastStart = rowStart(rowCount() - 1);
}

std::string ByteLines::take()
{
    std::string bytes = std::move(m_bytes);
    m_bytes.clear();
    m_steps.assign(1, 0);
    m_marks.assign(1, 0);
    m_longSteps.clear();
    m_lastStart = 0;
    return bytes;
}

} // namespace platform
