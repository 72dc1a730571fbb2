#include "diagnostics.h"

#include "command_line.h"

#include <cstdio>

namespace platform {

void Diagnostics::error(const std::string &message)
{
    m_failed = true;
    note(message);
}

void Diagnostics::note(const std::string &message)
{
    const std::string line = m_program + ": " + withFullStop(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace platform
