#include "command_program.h"

#include "byte_streams.h"
#include "console_output.h"
#include "file_messages.h"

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

int runCommandProgram(const CommandProgram &program, const std::vector<std::string> &arguments,
                      const CommandRunner &run)
{
    const std::string name(program.name);
    Diagnostics diagnostics{name};
    try {
        const CommandLine line(arguments, program.options);
        if (line.has("help"))
            return writeStandardOutput(program.help, diagnostics);
        if (line.has("version"))
            return writeStandardOutput(name + " " + std::string(program.version) + "\n", diagnostics);
        if (line.operands().empty())
            throw UsageError("no command given: " + std::string(program.commands));
        const std::string &command = line.operands().front();
        const std::vector<std::string> inputs(line.operands().begin() + 1, line.operands().end());
        if (const std::optional<int> status = run(line, command, inputs, diagnostics))
            return *status;
        throw UsageError("unknown command '" + printable(command) + "': " + std::string(program.commands));
    } catch (const UsageError &error) {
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
