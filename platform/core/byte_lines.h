#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A text area's text as bytes, one byte a character, with an index of its line breaks, so that a view can find and
// draw any row without looking at the rest. A line break is the bytes CR LF; the same two bytes inside a row, as
// a line of cipher text may hold them, stay part of the row: the index, not the bytes, says which pairs break.
// n line breaks make n + 1 rows, the last one empty when the text ends with a break.
class ByteLines
{
public:
    ByteLines() : m_narrow{0} {}
    // Takes the bytes as they are, without a copy: every CR LF in them is a line break.
    explicit ByteLines(std::string bytes);

    // Building a text row by row: bytes of a row (CR LF among them stays in the row), then a line break.
    void append(std::string_view bytes) { m_bytes.append(bytes); }
    void appendBreak();
    // Building a text from pieces of bytes as a file holds them: every CR LF in them is a line break, and so is a
    // CR that ends the text with an LF that starts the piece.
    void appendWithBreaks(std::string_view bytes);
    // Room for a text of `bytes` bytes in `rows` rows, taken at once, so that building it copies nothing.
    void reserve(std::size_t bytes, std::size_t rows = 1);

    const std::string &bytes() const { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }
    bool empty() const { return m_bytes.empty(); }

    // Rows as shown: never fewer than one.
    std::size_t rowCount() const { return wide() ? m_wide.size() : m_narrow.size(); }
    std::size_t rowStart(std::size_t row) const { return wide() ? m_wide[row] : m_narrow[row]; }
    // Where the row's text ends, before its line break.
    std::size_t rowEnd(std::size_t row) const { return row + 1 < rowCount() ? rowStart(row + 1) - 2 : m_bytes.size(); }
    std::string_view row(std::size_t row) const
    {
        return std::string_view(m_bytes).substr(rowStart(row), rowEnd(row) - rowStart(row));
    }
    // A row's bytes to rewrite in place: the row keeps its length, and the text its line breaks.
    std::span<char> rowBytes(std::size_t row) { return {m_bytes.data() + rowStart(row), rowEnd(row) - rowStart(row)}; }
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
    bool wide() const { return !m_wide.empty(); }
    void widen();
    template <typename Starts>
    std::size_t nextRowLongerIn(const Starts &starts, std::size_t from, std::size_t length) const;
    template <typename Starts>
    void replaceStarts(Starts &starts, std::size_t offset, std::size_t length, const ByteLines &with);

    std::string m_bytes;
    // The row starts, the first one 0: in 32 bits while every start fits, which halves the index of a text of
    // short lines, in 64 bits in m_wide (and m_narrow empty) once one does not.
    std::vector<std::uint32_t> m_narrow;
    std::vector<std::size_t> m_wide;
};

} // namespace platform
