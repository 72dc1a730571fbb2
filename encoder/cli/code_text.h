#pragma once

#include "platform/command/byte_streams.h"
#include "platform/command/line_ends.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace encoder {

enum class Coding
{
    Encode,
    Decode,
};

struct CodeSettings
{
    Coding coding = Coding::Encode;
    std::string key; // in Windows-1251
    // The encoding of the text (a name canonicalEncodingName() knows), converted to Windows-1251 and back; none
    // for Windows-1251 bytes as they are.
    std::optional<std::string> encoding = "UTF-8";
    unsigned workers = 0; // threads coding lines at once; 0: as many as the machine has to spare
    // The line end every line end of the text becomes; none keeps each as it is.
    std::optional<platform::LineEnd> lineEnd;
};

struct CodeReport
{
    std::size_t substituted = 0; // characters of the text that Windows-1251 lacks, made "?"
};

// Codes a text line by line, each line one message coded as the window codes its field: the line ends (LF, or
// CR LF) are kept as they are or made settings.lineEnd, and everything between them is the message. The text streams
// through buffers of a fixed size, however long the text or its lines, and its lines are coded by several threads at
// once. Needs a built square. Throws what the source and the sink throw.
CodeReport codeText(platform::ByteSource &source, platform::ByteSink &sink, const CodeSettings &settings);

} // namespace encoder
