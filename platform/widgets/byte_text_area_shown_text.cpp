// How a byte text area's bytes become the characters it shows, through its visible byte map, and how typed,
// pasted and dropped characters become bytes again.

#include "platform/widgets/byte_text_area.h"

#include <algorithm>

namespace platform {

// Each byte becomes exactly one QChar, so a character's index within the appended part equals its
// byte's column in the line.
void ByteTextArea::appendLine(QString &text, std::string_view line) const
{
    const qsizetype start = text.size();
    text.resize(start + static_cast<qsizetype>(line.size()));
    // Taken only after the resize, which may move the string's buffer.
    QChar *out = text.data() + start;
    for (const char byte : line)
        *out++ = QChar(m_map.toVisible(static_cast<unsigned char>(byte)));
}

// Every LF grows to CR LF, so "a\nb" gives four bytes. A lone CR gets no such treatment and goes
// through the map like other characters.
std::string ByteTextArea::fromDisplay(QStringView text) const
{
    std::string result;
    result.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n')) {
            result += "\r\n";
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // A surrogate pair is one character in two QChars, so it leaves a single '?' and the
            // second half is skipped.
            result += '?';
            ++i;
        } else {
            result += static_cast<char>(m_map.toByte(c.unicode()));
        }
    }
    return result;
}

// CR LF, a lone CR, a lone LF and a paragraph separator each make one break: "a\r\n\rb" gives the
// rows "a", "" and "b".
ByteLines ByteTextArea::linesOfText(QStringView text) const
{
    ByteLines result;
    result.reserve(static_cast<std::size_t>(text.size()));
    std::string row;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Steps onto the LF while `c` still holds the CR, so the pair is counted as one break
        // below.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator) {
            result.append(row);
            result.appendBreak();
            row.clear();
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            row += '?';
            ++i;
        } else {
            row += static_cast<char>(m_map.toByte(c.unicode()));
        }
    }
    // Appended even when empty: text that ends in a break has an empty last row.
    result.append(row);
    return result;
}

// Splits at LF alone, unlike linesOfText(); a CR stays in its row and is mapped to a byte.
ByteLines ByteTextArea::linesOfShown(QStringView shown) const
{
    ByteLines result;
    result.reserve(static_cast<std::size_t>(shown.size()));
    std::string row;
    for (qsizetype start = 0;;) {
        qsizetype end = shown.indexOf(QLatin1Char('\n'), start);
        const bool last = end < 0;
        if (last)
            end = shown.size();
        row = fromDisplay(shown.sliced(start, end - start));
        result.append(row);
        if (last)
            return result;
        result.appendBreak();
        start = end + 1;
    }
}

QString ByteTextArea::shownText(std::size_t from, std::size_t to) const
{
    const ByteLines &text = m_edits.text();
    QString shown;
    shown.reserve(static_cast<qsizetype>(to - from));
    for (std::size_t row = text.rowOf(from); from < to; ++row) {
        const std::size_t end = std::min(to, text.rowEnd(row));
        appendLine(shown, std::string_view(text.bytes()).substr(from, end - from));
        // A range that ends at a row's end gets no trailing LF; one that reaches the next row's
        // start does.
        if (end == to)
            break;
        shown.append(QLatin1Char('\n'));
        from = text.rowStart(row + 1);
    }
    return shown;
}

} // namespace platform
