#pragma once

#include <string>

namespace platform {

// The first line of a key file (up to its first CR or LF); reading stops there, so a pipe that stays open after
// the key does not keep the program waiting. Throws FileError: CannotOpen, ReadFailed, TooLarge for a first line
// of more than a mebibyte.
std::string readKeyFile(const std::string &path);

} // namespace platform
