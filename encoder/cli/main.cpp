#include "encoder/cli/encoder_cli.h"
#include "platform/command/command_main.h"

#include <string>
#include <vector>

#ifdef _WIN32
// Windows gives the arguments as typed in UTF-16 only to wmain: file names outside the ANSI code page too.
int wmain(int argc, wchar_t *argv[])
{
    return platform::startCommandProgram(platform::argumentsOf(argc, argv), encoder::runEncoderCli);
}
#else
int main(int argc, char *argv[])
{
    return platform::startCommandProgram(std::vector<std::string>(argv + 1, argv + argc), encoder::runEncoderCli);
}
#endif
