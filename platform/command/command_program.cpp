#include "command_program.h"

#include "console_output.h"

#include <cstdio>
#include <new>

namespace platform {

namespace {

void writeStandardOutput(std::string_view text)
{
    writeUserText(stdout, text);
}

} // namespace

int runCommandProgram(const CommandProgram &program, const std::vector<std::string> &arguments,
                      const CommandRunner &run)
{
    const std::string name(program.name);
    Diagnostics diagnostics{name};
    try {
        const CommandLine line(arguments, program.options);
        if (line.has("help")) {
            writeStandardOutput(program.help);
            return 0;
        }
        if (line.has("version")) {
            writeStandardOutput(name + " " + std::string(program.version) + "\n");
            return 0;
        }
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
