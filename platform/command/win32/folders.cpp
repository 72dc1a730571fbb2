/*
 * Tests a path's attributes for the folder bit; the failure value has that bit set too, so it is
 * ruled out first.
 */
#include "platform/command/folders.h"

#include "platform/core/win32/windows_text.h"

#include <windows.h>

namespace platform {

bool isFolder(const std::string &path)
{
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace platform
