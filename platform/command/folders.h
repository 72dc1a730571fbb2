#pragma once

#include <string>

namespace platform {

// Whether the path names a folder (or a link to one).
bool isFolder(const std::string &path);

} // namespace platform
