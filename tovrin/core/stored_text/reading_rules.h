#pragma once

#include <string>
#include <string_view>

namespace tovrin {

// The reading rules that every copy of the program has read text files by, and that a stored text without a
// trailer (see stored_text_writer.h) is still read by: CR LF, a lone CR and a lone LF each end a line, and the text
// ends at the first zero byte.

// The area text that a file's bytes read as by the reading rules: cut at the first zero byte, then every CR LF,
// lone CR and lone LF made a CR LF. Works in place on the buffer it is given.
std::string textFromFileBytes(std::string bytes);

// Whether a line (its bytes between two line breaks) needs the trailer of the stored form to read back as it is:
// it holds a zero byte (which ends the text for every reader), a CR or an LF (which the reading rules take for a
// line break).
bool needsTrailer(std::string_view line);

// The part of a line that is written before the file's zero byte: everything before its own first zero byte.
std::string_view writtenPart(std::string_view line);

} // namespace tovrin
