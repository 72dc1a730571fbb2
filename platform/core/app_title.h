#pragma once

#include <string>
#include <string_view>

namespace platform {

// The application title of a program: its file name without the folder, cut at the first full stop, every
// letter after the first in lower case ("/opt/bin/TOVRIN.exe" -> "Tovrin").
std::string applicationTitle(std::string_view programPath);

} // namespace platform
