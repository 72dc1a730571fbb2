#pragma once

#include "platform/command/command_line.h"
#include "platform/command/diagnostics.h"

#include <optional>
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
    std::string_view commands; // the commands it knows, as a message names them: "encode or decode"
};

// A program's run goes down from its arguments: the line is read (CommandLine), --help and --version are answered,
// the command is picked and reads its options into its settings, then runs. Every mistake in the command is a
// UsageError, which ends the run wherever it is found; statusOfFailure() turns what ended it into the exit status.

// Writes the text of --help or --version where the line asks for one, and gives the exit status: 0, or 1 with
// the reason on standard error when it cannot be written. None where the line asks for neither.
std::optional<int> answerHelpOrVersion(const CommandProgram &program, const CommandLine &line,
                                       Diagnostics &diagnostics);

// The command the line names: its first operand. Throws UsageError where there is none.
const std::string &commandOf(const CommandProgram &program, const CommandLine &line);

// The mistake of a command that the program does not know.
UsageError unknownCommand(const CommandProgram &program, const std::string &command);

// The exit status for the exception being handled, for a `catch (...)` around a whole run: a UsageError is one
// line on standard error with a hint at --help, status 2; any other error goes through `diagnostics`, status 1.
// An exception of no standard type is thrown on.
int statusOfFailure(const CommandProgram &program, Diagnostics &diagnostics);

} // namespace platform
