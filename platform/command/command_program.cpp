#include "platform/command/command_program.h"

#include "platform/command/byte_streams.h"
#include "platform/command/console_output.h"
#include "platform/command/file_messages.h"

#include <cstdio>
#include <new>

namespace platform {

namespace {

// The text of --help or --version, written as every other output is: a write that fails (a full disk, a closed
// standard output) is an error of the program, as it is for a GNU program.
int writeStandardOutput(std::string_view text, Diagnostics &diagnostics)
{
    // A Windows console takes the text in Unicode; everywhere else it goes out as the bytes it is.
    if (writeToConsole(1, text))
        return diagnostics.status();
    try {
        StandardOutput().write(text);
    } catch (const FileError &error) {
        diagnostics.error(fileErrorMessage(error, "standard output"));
    }
    return diagnostics.status();
}

} // namespace

std::optional<int> answerHelpOrVersion(const CommandProgram &program, const CommandLine &line, Diagnostics &diagnostics)
{
    if (line.has("help"))
        return writeStandardOutput(program.help, diagnostics);
    if (line.has("version"))
        return writeStandardOutput(std::string(program.name) + " " + std::string(program.version) + "\n", diagnostics);
    return std::nullopt;
}

const std::string &commandOf(const CommandProgram &program, const CommandLine &line)
{
    if (line.operands().empty())
        throw UsageError("no command given: " + std::string(program.commands));
    return line.operands().front();
}

UsageError unknownCommand(const CommandProgram &program, const std::string &command)
{
    return UsageError("unknown command '" + printable(command) + "': " + std::string(program.commands));
}

int statusOfFailure(const CommandProgram &program, Diagnostics &diagnostics)
{
    try {
        throw;
    } catch (const UsageError &error) {
        const std::string name(program.name);
        const std::string text = name + ": " + error.what() + " (see '" + name + " --help')\n";
        writeUserText(stderr, text);
        return 2;
    } catch (const std::bad_alloc &) {
        diagnostics.error("Out of memory");
    } catch (const std::exception &error) {
        diagnostics.error(error.what());
    }
    return diagnostics.status();
}

} // namespace platform
