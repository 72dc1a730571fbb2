#include "user_messages.h"

namespace platform::messages {

std::string cannotOpenFile(std::string_view path)
{
    return "Cannot open file " + std::string(path);
}

std::string cannotCreateFile(std::string_view path)
{
    return "Cannot create file " + std::string(path);
}

std::string notAValidInteger(std::string_view text)
{
    return "'" + std::string(text) + "' is not a valid integer value";
}

std::string withFullStop(std::string message)
{
    // Compared as bytes: a last character beyond ASCII ends in a byte above "." in UTF-8 as in the code pages.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

} // namespace platform::messages
