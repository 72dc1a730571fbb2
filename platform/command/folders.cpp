/*
 * A path that cannot be looked up counts as no folder.
 */
#include "platform/command/folders.h"

#include <sys/stat.h>

namespace platform {

bool isFolder(const std::string &path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace platform
