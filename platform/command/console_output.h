#pragma once

#include <cstdio>
#include <string_view>

namespace platform {

// Text for the user: a Windows console is written in Unicode (its code page could not show most texts), every
// other terminal, pipe and file gets the bytes as they are.

// Writes UTF-8 text to standard output (1) or standard error (2) when it is a Windows console, and says whether
// it was one. Always false on other systems, whose terminals take the bytes.
bool writeToConsole(int fd, std::string_view utf8);

// Writes a message, help or version text to stdout or stderr, at once.
void writeUserText(std::FILE *stream, std::string_view text);

// Whether descriptor 0, 1 or 2 is a terminal (a console on Windows; its NUL device is none).
bool isTerminal(int fd);

} // namespace platform
