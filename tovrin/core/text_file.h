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

// The number of lines of an area's text (split at its CR LF pairs, left to right) that a file cannot give back
// as they are: lines holding a zero byte, or a CR or LF that is not part of a CR LF pair.
std::size_t linesNotReadBackUnchanged(std::string_view areaText);

} // namespace tovrin
