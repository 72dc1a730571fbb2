#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovrin {

// The text-file format shared by original and encrypted texts: an area's bytes as they are, CR LF between lines,
// no header. Reading is more lenient than writing: CR LF, a lone CR and a lone LF each end a line, and the text
// ends at the first zero byte.

// The area text that a file's bytes read as: cut at the first zero byte, then every CR LF, lone CR and lone LF
// made a CR LF. Works in place on the buffer it is given, so loading a large file needs no second copy.
std::string textFromFileBytes(std::string bytes);

// Whether one line of an area (its bytes between two line breaks) reads back from a file as it is: not when it
// holds a zero byte (which ends the text for every reader), a CR or an LF (which starts a new line).
bool readsBackUnchanged(std::string_view line);

// The part of a line that is written to a file: everything before its first zero byte, so that no file holds
// one and a bad line never takes the lines after it with it.
std::string_view writtenPart(std::string_view line);

// Builds a file's content from an area's lines, given one after another: CR LF between them, each line cut by
// writtenPart(). An area text that ends with a line break is given as its lines and then one empty line, so
// the file ends with CR LF exactly when the area's text does. A text whose lines all read back unchanged is
// written byte for byte.
class FileTextBuilder
{
public:
    void reserve(std::size_t bytes) { m_bytes.reserve(bytes); }
    void addLine(std::string_view line);

    // The lines given so far that will not read back unchanged.
    std::size_t linesNotReadBack() const { return m_linesNotReadBack; }
    const std::string &bytes() const { return m_bytes; }
    std::string takeBytes() { return std::move(m_bytes); }

private:
    std::string m_bytes;
    std::size_t m_linesNotReadBack = 0;
    bool m_first = true;
};

} // namespace tovrin
