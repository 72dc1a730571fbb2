#include "platform/core/user_messages.h"

#include <initializer_list>

namespace platform::messages {

namespace {

// The message's pieces appended in order to one string sized for them all. (A literal put before a string with
// operator+ inserts at its front, which GCC 12 at -O3 wrongly warns of as an overlapping copy.)
std::string joined(std::initializer_list<std::string_view> pieces)
{
    std::size_t size = 0;
    for (const std::string_view piece : pieces)
        size += piece.size();
    std::string message;
    message.reserve(size);
    for (const std::string_view piece : pieces)
        message.append(piece);
    return message;
}

} // namespace

std::string cannotOpenFile(std::string_view path)
{
    return joined({"Cannot open file ", path});
}

std::string cannotCreateFile(std::string_view path)
{
    return joined({"Cannot create file ", path});
}

std::string withFullStop(std::string message)
{
    // Compared as bytes: a last character beyond ASCII ends in a byte above "." in UTF-8 as in the code pages.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

} // namespace platform::messages
