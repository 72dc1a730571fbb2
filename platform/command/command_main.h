#pragma once

#include <string>
#include <vector>

namespace platform {

// What a command-line program's main() does before its work: gives closed standard descriptors a stand-in and
// prepares for the signals that end it; then runs it on its arguments (UTF-8) and gives its exit status.
int startCommandProgram(const std::vector<std::string> &arguments, int (*run)(const std::vector<std::string> &));

#ifdef _WIN32
// The arguments after the program's name, as wmain() gets them in UTF-16, in UTF-8.
std::vector<std::string> argumentsOf(int argc, wchar_t *argv[]);
#endif

} // namespace platform
