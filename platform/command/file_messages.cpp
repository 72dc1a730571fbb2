#include "platform/command/file_messages.h"

#include "platform/command/command_line.h"
#include "platform/core/user_messages.h"

#include <cerrno>
#include <cstring>

namespace platform {

std::string inputLabel(const std::string &path)
{
    return path == "-" ? std::string("standard input") : printable(path);
}

namespace {

// The system's reason for a failure, after ": ", as GNU programs give it; nothing where there is none.
std::string reasonOf(const FileError &error)
{
    if (error.error() == 0)
        return {};
    // The files are refused anything but a regular file with this value (a FIFO, a device).
    const bool opening = error.kind() == FileError::Kind::CannotOpen || error.kind() == FileError::Kind::CannotCreate;
    if (opening && error.error() == EINVAL)
        return ": Not a regular file";
    return std::string(": ") + std::strerror(error.error());
}

} // namespace

std::string fileErrorMessage(const FileError &error, const std::string &label)
{
    const std::string reason = reasonOf(error);
    switch (error.kind()) {
    case FileError::Kind::CannotOpen:
        return messages::cannotOpenFile(label) + reason;
    case FileError::Kind::TooLarge:
        return label + ": " + std::string(messages::kTextExceedsMemoCapacity);
    case FileError::Kind::ReadFailed:
        return label + ": " + std::string(messages::kStreamReadError) + reason;
    case FileError::Kind::CannotCreate:
        return messages::cannotCreateFile(label) + reason;
    case FileError::Kind::Exists:
        return label + " already exists (--force replaces it)";
    case FileError::Kind::WriteFailed:
        break;
    }
    std::string message = label + ": " + std::string(messages::kStreamWriteError) + reason;
    if (!error.keptCopy().empty())
        message += "; " + messages::oldTextKeptIn(printable(error.keptCopy()));
    return message;
}

} // namespace platform
