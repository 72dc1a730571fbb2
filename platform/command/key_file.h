#pragma once

#include <string>

namespace platform {

// The first line of a key file (up to its first CR or LF); reading stops there, so a pipe that stays open after
// the key does not keep the program waiting. With `lineEndsAreBytes` false, for an encoding whose line ends are no
// bytes of their own (UTF-16), the whole file is read instead, for the caller to find the first line once it is
// converted. Throws FileError: CannotOpen, ReadFailed, TooLarge for more than a mebibyte.
std::string readKeyFile(const std::string &path, bool lineEndsAreBytes = true);

} // namespace platform
