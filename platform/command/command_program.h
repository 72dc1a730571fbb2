#pragma once

#include "command_line.h"
#include "diagnostics.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a command-line program says of itself.
struct CommandProgram
{
    std::string_view name;
    std::string_view version;
    std::string_view help;
    std::span<const CommandOption> options;
    std::string_view commands; // the commands it knows, as a message names them: "encode or decode"
};

// Does one command: gets the parsed line, the command's name and its inputs, and gives the exit status, or none
// for a command it does not know.
using CommandRunner =
    std::function<std::optional<int>(const CommandLine &line, const std::string &command,
                                     const std::vector<std::string> &inputs, Diagnostics &diagnostics)>;

// Runs a command-line program on its arguments: --help and --version print their text and end with status 0 (1,
// with the reason on standard error, when it cannot be written);
// a mistake in the command (a UsageError, a missing or unknown command) is one line on standard error with a
// hint at --help, status 2; any other error goes through the program's diagnostics, status 1.
int runCommandProgram(const CommandProgram &program, const std::vector<std::string> &arguments,
                      const CommandRunner &run);

} // namespace platform
