#include "platform/command/command_main.h"
#include "tovrin/cli/tovrin_cli.h"

#include <string>
#include <vector>

#ifdef _WIN32
// Windows gives the arguments as typed in UTF-16 only to wmain: file names outside the ANSI code page too.
int wmain(int argc, wchar_t *argv[])
{
    return platform::startCommandProgram(platform::argumentsOf(argc, argv), tovrin::runTovrinCli);
}
#else
#include <malloc.h>

int main(int argc, char *argv[])
{
    // The threads that work on a text pass it on in buffers of a few hundred kilobytes, made on one thread and
    // freed on another: kept in the heap, their memory is used again instead of being handed back to the system
    // and faulted in anew for every buffer.
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    return platform::startCommandProgram(std::vector<std::string>(argv + 1, argv + argc), tovrin::runTovrinCli);
}
#endif
