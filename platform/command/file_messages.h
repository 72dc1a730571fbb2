#pragma once

#include "platform/core/file_access.h"

#include <string>

namespace platform {

// How a file is named in a message: the path as given, "standard input" for "-".
std::string inputLabel(const std::string &path);

// The windows' message for a failed read or write of the file at `path` (its input or output label), with the
// system's reason after it.
std::string fileErrorMessage(const FileError &error, const std::string &label);

} // namespace platform
