#include "platform/command/command_main.h"

#include "platform/command/signals.h"
#include "platform/command/standard_descriptors.h"

#ifdef _WIN32
#include "platform/core/win32/windows_text.h"
#endif

namespace platform {

int startCommandProgram(const std::vector<std::string> &arguments, int (*run)(const std::vector<std::string> &))
{
    if (!fillClosedStandardDescriptors())
        return 1;
    prepareForSignals();
    return run(arguments);
}

#ifdef _WIN32
std::vector<std::string> argumentsOf(int argc, wchar_t *argv[])
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(utf8Of(argv[i]));
    return arguments;
}
#endif

} // namespace platform
