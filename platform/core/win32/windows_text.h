#pragma once

#include <string>
#include <string_view>

namespace platform {

// Windows names files and passes arguments in UTF-16; the programs keep them in UTF-8 and change them at the
// system's door.

// UTF-16 of a UTF-8 text; a malformed sequence becomes U+FFFD.
std::wstring wideOf(std::string_view utf8);
// UTF-8 of a UTF-16 text; a lone surrogate becomes U+FFFD.
std::string utf8Of(std::wstring_view wide);

// The UTF-16 path for the system's file calls: slashes as backslashes, and a long path (beyond MAX_PATH) made
// absolute and given the \\?\ prefix, under which the system takes paths of up to 32,767 characters.
std::wstring widePath(std::string_view utf8Path);

// The errno value that says what a Win32 error code says, for messages worded as on every other system.
int errnoOf(unsigned long win32Error);

} // namespace platform
