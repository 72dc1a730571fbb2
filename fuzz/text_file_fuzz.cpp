// Text files: the line breaks of a read file and the lines a save writes and counts, against plain models.

#include "fuzz_check.h"
#include "text_file.h"

#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Reading: the text ends at the first zero byte; CR LF, a lone CR and a lone LF each become CR LF.
std::string modelRead(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            text += "\r\n";
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            text += bytes[i];
        }
    }
    return text;
}

bool holdsBreakOrZero(std::string_view line)
{
    for (const char c : line) {
        if (c == '\0' || c == '\r' || c == '\n')
            return true;
    }
    return false;
}

std::string joined(const std::vector<std::string> &parts)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += parts[i];
    }
    return text;
}

void checkRead(const std::string &bytes)
{
    const std::string text = tovrin::textFromFileBytes(bytes);
    if (text != modelRead(bytes))
        fuzz::fail("textFromFileBytes(" + fuzz::quoted(bytes) + ") gave " + fuzz::quoted(text) + ", expected " +
                   fuzz::quoted(modelRead(bytes)));
    // An area's text reads back as it is.
    if (tovrin::textFromFileBytes(text) != text)
        fuzz::fail("the area text " + fuzz::quoted(text) + " does not read back as itself");
}

void checkWrite(const std::vector<std::string> &lines)
{
    tovrin::FileTextBuilder builder;
    std::vector<std::string> written;
    std::vector<std::string> readLines;
    std::size_t notReadBack = 0;
    for (const std::string &line : lines) {
        builder.addLine(line);
        written.push_back(line.substr(0, line.find('\0')));
        readLines.push_back(tovrin::textFromFileBytes(line));
        if (holdsBreakOrZero(line))
            ++notReadBack;
    }

    const std::string &bytes = builder.bytes();
    if (bytes != joined(written))
        fuzz::fail("the file of the lines " + fuzz::quoted(lines) + " is " + fuzz::quoted(bytes) + ", expected " +
                   fuzz::quoted(joined(written)));
    if (builder.linesNotReadBack() != notReadBack)
        fuzz::fail("of the lines " + fuzz::quoted(lines) + ", " + std::to_string(builder.linesNotReadBack()) +
                   " were counted as not reading back, expected " + std::to_string(notReadBack));
    // Opening the saved file shows each line as a file of that line alone would.
    if (tovrin::textFromFileBytes(bytes) != joined(readLines))
        fuzz::fail("the file " + fuzz::quoted(bytes) + " reads back as " +
                   fuzz::quoted(tovrin::textFromFileBytes(bytes)) + ", expected " + fuzz::quoted(joined(readLines)));
    // Lines that all read back are saved byte for byte and open as they were.
    if (notReadBack == 0 && tovrin::textFromFileBytes(bytes) != joined(lines))
        fuzz::fail("the clean lines " + fuzz::quoted(lines) + " do not read back unchanged");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    checkRead(std::string(reinterpret_cast<const char *>(data), size));

    // The same bytes cut into an area's lines: a backslash and any other byte end a line, two backslashes stand
    // for one.
    FuzzedDataProvider provider(data, size);
    std::vector<std::string> lines;
    while (provider.remaining_bytes() > 0)
        lines.push_back(provider.ConsumeRandomLengthString());
    checkWrite(lines);
    return 0;
}
