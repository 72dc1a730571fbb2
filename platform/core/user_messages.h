#pragma once

// What users read when a file fails, a text does not fit or a key is refused, in the windows' words: the windows
// and the command-line programs take them from here, so that a message changes in one place.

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

// The line cipher tool's key: an empty key field, and a key text that is no integer.
inline constexpr std::string_view kKeyValueIsBad = "Key value is bad. Retype key.";
std::string notAValidInteger(std::string_view text); // "'<text>' is not a valid integer value"

// A message as the default error box shows it, and the command-line programs print it: with a full stop added
// when its last character sorts after "." (so a message that ends in "." or ")" gets none).
std::string withFullStop(std::string message);

} // namespace platform::messages
