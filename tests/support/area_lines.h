#pragma once

// What tests and benchmarks do with an area's text beyond what the program needs of it: read and set it line by
// line, and show bytes as the area shows them.

#include "platform/core/visible_bytes.h"
#include "platform/widgets/byte_text_area.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The area's lines as the commands read them: the text between line breaks, no empty line after a final break.
inline std::vector<std::string> linesOf(const platform::ByteTextArea &area)
{
    std::vector<std::string> lines;
    for (int row = 0; row < area.lineCount(); ++row)
        lines.emplace_back(area.text().row(static_cast<std::size_t>(row)));
    return lines;
}

// Replaces the area's text by these lines, a line break after each, as one step of its history; a CR LF inside a
// line stays in the line, as the commands leave it.
inline void setLines(platform::ByteTextArea &area, const std::vector<std::string> &lines)
{
    platform::ByteTextArea::Step step(area);
    platform::ByteTextArea::Replacement replacement(step);
    for (const std::string &line : lines)
        replacement.appendLine(line);
}

// The characters an area shows for `bytes`, with '\n' for each CR LF: what other programs read from it.
inline QString shownText(const platform::VisibleByteMap &map, std::string_view bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes.compare(i, 2, "\r\n") == 0) {
            text += QLatin1Char('\n');
            ++i;
        } else {
            text += QChar(map.toVisible(static_cast<unsigned char>(bytes[i])));
        }
    }
    return text;
}

} // namespace testing_support
