#include "platform/command/diagnostics.h"

#include "platform/command/console_output.h"
#include "platform/core/user_messages.h"

#include <cstdio>

namespace platform {

void Diagnostics::error(const std::string &message)
{
    m_failed = true;
    note(message);
}

void Diagnostics::note(const std::string &message)
{
    const std::string line = m_program + ": " + messages::withFullStop(message) + "\n";
    writeUserText(stderr, line);
}

std::string plural(std::size_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

} // namespace platform
