#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// A text area's text as bytes, one byte a character, with an index of its line breaks, so that a view can find and
// draw any row without looking at the rest. A line break is the bytes CR LF; the same two bytes inside a row, as
// a line of cipher text may hold them, stay part of the row: the index, not the bytes, says which pairs break.
// n line breaks make n + 1 rows, the last one empty when the text ends with a break.
class ByteLines
{
public:
    ByteLines() : m_steps{0}, m_marks{0} {}
    // Takes the bytes as they are, without a copy: every CR LF in them is a line break.
    explicit ByteLines(std::string bytes);

    // Building a text row by row: bytes of a row (CR LF among them stays in the row), then a line break.
    void append(std::string_view bytes) { m_bytes.append(bytes); }
    void appendBreak()
    {
        m_bytes.append("\r\n");
        addRow(m_bytes.size());
    }
    // Building a text from pieces of bytes as a file holds them: every CR LF in them is a line break, and so is a
    // CR that ends the text with an LF that starts the piece.
    void appendWithBreaks(std::string_view bytes);
    // Reads a text of `size` bytes into this empty text, in parts side by side: `read(offset, into, length)` puts up
    // to `length` bytes of the text from `offset` on at `into` and says how many, and is called on several threads
    // at once. The bytes are taken only where each CR and LF among them is one of a CR LF pair and none is zero,
    // so that they are such a text as they stand; else, or where a read comes short, the text is left empty and
    // the answer is false.
    bool readPairedText(std::size_t size, const std::function<std::size_t(std::size_t, char *, std::size_t)> &read);
    // Makes this empty text the lines of `other` (see lineCount()), each followed by a line break: the bytes copied
    // in parts side by side, a piece at a time, and `copied(from, to)` called on the part's thread for the rows
    // from `from` up to `to` once their bytes are there, so that it may rewrite them in place while they are fresh
    // in the cache. The rows are those of `other`, with the same bytes where they are; every row of `other` is
    // handed over once, an empty one after its last line break too.
    void copyLinesOf(const ByteLines &other, const std::function<void(std::size_t, std::size_t)> &copied);
    // Room for a text of `bytes` bytes in `rows` rows, taken at once, so that building it copies nothing.
    void reserve(std::size_t bytes, std::size_t rows = 1);

    const std::string &bytes() const { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }
    bool empty() const { return m_bytes.empty(); }

    // Rows as shown: never fewer than one.
    std::size_t rowCount() const { return m_steps.size(); }
    std::size_t rowStart(std::size_t row) const
    {
        const std::size_t mark = row / markEvery;
        std::size_t start = m_marks[mark];
        for (std::size_t r = mark * markEvery + 1; r <= row; ++r)
            start += step(r);
        return start;
    }
    // Where the row's text ends, before its line break.
    std::size_t rowEnd(std::size_t row) const { return endAfter(row, rowStart(row)); }
    std::string_view row(std::size_t row) const
    {
        const std::size_t start = rowStart(row);
        return std::string_view(m_bytes).substr(start, endAfter(row, start) - start);
    }
    // Calls `visit` with the text of each row from `from` up to `to`, in order, at a constant cost a row.
    template <typename Visit> void forEachRow(std::size_t from, std::size_t to, Visit &&visit) const
    {
        if (from >= to)
            return;
        for (std::size_t row = from, start = rowStart(from); row < to; ++row) {
            const std::size_t end = endAfter(row, start);
            visit(std::string_view(m_bytes).substr(start, end - start));
            start = end + 2;
        }
    }
    // Bytes of the text to rewrite in place, keeping their length: the line breaks stay where they are, and a
    // CR LF written there is none.
    std::span<char> bytesToRewrite(std::size_t offset, std::size_t length) { return {m_bytes.data() + offset, length}; }
    // The row that holds `offset`; an offset inside a line break counts to the row the break ends.
    std::size_t rowOf(std::size_t offset) const;
    // Whether a line break starts at `offset`.
    bool isBreakAt(std::size_t offset) const;
    // The first row from `from` on with more than `length` bytes before its line break, or rowCount().
    std::size_t nextRowLongerThan(std::size_t from, std::size_t length) const;

    // Lines as a command reads them: the rows, but a text that ends with a break has no empty line after it,
    // and an empty text has no line.
    std::size_t lineCount() const;

    // The `length` bytes at `offset` with their line breaks. Neither end may lie inside a break.
    ByteLines slice(std::size_t offset, std::size_t length) const;
    // Replaces the `length` bytes at `offset` by `with`, line breaks and all. Neither end may lie inside a break.
    void replace(std::size_t offset, std::size_t length, const ByteLines &with);
    // Gives the bytes away and leaves the text empty.
    std::string take();

private:
    // The index keeps, for each row but the first, the bytes from the start of the row before it to its own start
    // (its step) in 16 bits, and the start itself of every markEvery-th row: two bytes and a half a row, a fifth
    // of the text where its lines are empty. A step of longStep or more is kept whole beside, by row.
    static constexpr std::size_t markEvery = 16;
    static constexpr std::uint16_t longStep = UINT16_MAX;

    std::size_t step(std::size_t row) const { return m_steps[row] != longStep ? m_steps[row] : longStepOf(row); }
    std::size_t longStepOf(std::size_t row) const;
    void keepLongStep(std::size_t row, std::size_t step);
    std::size_t endAfter(std::size_t row, std::size_t start) const
    {
        return row + 1 < rowCount() ? start + step(row + 1) - 2 : m_bytes.size();
    }
    // The row that holds `offset`, and where it starts.
    std::pair<std::size_t, std::size_t> locate(std::size_t offset) const;
    // A row after the last, starting at `start`.
    void addRow(std::size_t start)
    {
        const std::size_t row = m_steps.size();
        const std::size_t step = start - m_lastStart;
        if (step >= longStep)
            keepLongStep(row, step);
        m_steps.push_back(static_cast<std::uint16_t>(step < longStep ? step : longStep));
        if (row % markEvery == 0)
            m_marks.push_back(start);
        m_lastStart = start;
    }
    // Rows after the last for the CR LF pairs in the bytes from `from` on, and for one that ends at `from` + 1
    // where `joined`.
    void indexBreaks(std::size_t from, bool joined);
    // Sets the marks of the rows after `from` up to `to` from the steps, `from` starting at `start`.
    void markRows(std::size_t from, std::size_t start, std::size_t to);

    std::string m_bytes;
    std::vector<std::uint16_t> m_steps; // the first one, of row 0, unused
    std::vector<std::size_t> m_marks;
    std::vector<std::pair<std::size_t, std::size_t>> m_longSteps; // row and step, by row
    std::size_t m_lastStart = 0;                                  // where the last row starts
};

} // namespace platform
