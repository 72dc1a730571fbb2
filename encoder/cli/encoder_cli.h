#pragma once

#include <string>
#include <vector>

namespace encoder {

// The command-line program: the arguments after its name in, the exit status out (0 done, 1 a file failed,
// 2 a usage error). Writes results to standard output or files, messages to standard error.
int runEncoderCli(const std::vector<std::string> &arguments);

} // namespace encoder
