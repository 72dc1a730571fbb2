#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A text area's text as bytes, one byte a character, with an index of where its rows start, so that a view can
// find and draw any row without looking at the rest. CR LF ends a row; every other byte (a lone CR or LF, 0) is
// part of its row. n line breaks make n + 1 rows, the last one empty when the text ends with a break.
class ByteLines
{
public:
    ByteLines() : m_starts{0} {}
    // Takes the bytes as they are, without a copy, and indexes their rows.
    explicit ByteLines(std::string bytes);

    const std::string &bytes() const { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }
    bool empty() const { return m_bytes.empty(); }

    // Rows as shown: never fewer than one.
    std::size_t rowCount() const { return m_starts.size(); }
    std::size_t rowStart(std::size_t row) const { return m_starts[row]; }
    // Where the row's text ends, before its line break.
    std::size_t rowEnd(std::size_t row) const
    {
        return row + 1 < m_starts.size() ? m_starts[row + 1] - 2 : m_bytes.size();
    }
    std::string_view row(std::size_t row) const
    {
        return std::string_view(m_bytes).substr(rowStart(row), rowEnd(row) - rowStart(row));
    }
    // The row that holds `offset`; the offset of a line break's LF (inside the break) counts to the row it ends.
    std::size_t rowOf(std::size_t offset) const;

    // Lines as a command reads them: the rows, but a text that ends with a break has no empty line after it,
    // and an empty text has no line.
    std::size_t lineCount() const;

    // Replaces `length` bytes at `offset` (both within the text) by `with`, and keeps the index.
    void replace(std::size_t offset, std::size_t length, std::string_view with);
    // Gives the bytes away and leaves the text empty.
    std::string take();

private:
    std::string m_bytes;
    std::vector<std::size_t> m_starts; // row starts, the first one 0
};

} // namespace platform
