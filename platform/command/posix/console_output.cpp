/*
 * Console output on POSIX systems: writeToConsole() writes nothing and returns false, and user
 * text goes out unconverted, flushed at once.
 */
#include "platform/command/console_output.h"

#include <unistd.h>

namespace platform {

bool writeToConsole(int, std::string_view)
{
    return false;
}

void writeUserText(std::FILE *stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

bool isTerminal(int fd)
{
    return isatty(fd) != 0;
}

} // namespace platform
