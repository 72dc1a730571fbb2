#include "tovrin/core/key_messages.h"

namespace tovrin::messages {

std::string notAValidInteger(std::string_view text)
{
    // Appended in order: a literal put before a string with operator+ inserts at its front, which GCC 12 at -O3
    // wrongly warns of as an overlapping copy.
    std::string message = "'";
    message.append(text).append("' is not a valid integer value");
    return message;
}

} // namespace tovrin::messages
