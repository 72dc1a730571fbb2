#pragma once

// What users read when a file fails or a text does not fit, in the windows' words: the windows and the
// command-line programs of both tools take them from here, so that a message changes in one place. The line
// cipher tool's key messages are its own, in tovrin/core/key_messages.h.

#include <string>
#include <string_view>

namespace platform::messages {

std::string cannotOpenFile(std::string_view path);   // "Cannot open file <path>"
std::string cannotCreateFile(std::string_view path); // "Cannot create file <path>"
inline constexpr std::string_view kStreamReadError = "Stream read error";
inline constexpr std::string_view kStreamWriteError = "Stream write error";
inline constexpr std::string_view kTextExceedsMemoCapacity = "Text exceeds memo capacity";
// After a failed write over a file whose old bytes could not be put back: where they are.
inline std::string oldTextKeptIn(std::string_view path)
{
    return "The file's old text is kept in " + std::string(path);
}

// A message as the default error box shows it, and the command-line programs print it: with a full stop added
// when its last character sorts after "." (so a message that ends in "." or ")" gets none).
std::string withFullStop(std::string message);

} // namespace platform::messages
