/*
 * Converts between UTF-8 and the system's UTF-16, prepares paths for the wide file calls and turns
 * Win32 errors into errno values. Each conversion calls the system twice, first to measure and
 * then to fill a string of that size. Paths go through the same conversion before they are made
 * absolute and prefixed, if they are long.
 */
#include "platform/core/win32/windows_text.h"

#include <cerrno>
#include <climits>
#include <windows.h>

namespace platform {

std::wstring wideOf(std::string_view utf8)
{
    // The system takes lengths as int and treats a length of 0 as an error, so both cases end here
    // with an empty result.
    if (utf8.empty() || utf8.size() > INT_MAX)
        return {};
    const int size = static_cast<int>(utf8.size());
    // With the size given explicitly no terminator is expected or counted, so the length is that
    // of the text alone.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string utf8Of(std::wstring_view wide)
{
    if (wide.empty() || wide.size() > INT_MAX)
        return {};
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::wstring widePath(std::string_view utf8Path)
{
    std::wstring path = wideOf(utf8Path);
    // The system does not turn slashes into backslashes in a path that starts with \\?\, so it is
    // done here first.
    for (wchar_t &c : path) {
        if (c == L'/')
            c = L'\\';
    }
    // Short paths stay as given (relative ones, and device names such as NUL, mean what they always meant).
    if (path.size() < MAX_PATH - 12 || path.starts_with(L"\\\\?\\"))
        return path;
    // This length counts the terminating null, while the second call returns the length without
    // it. A second result that is not smaller therefore means the path no longer fitted, and the
    // given path is returned.
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return path;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length)
        return path;
    full.resize(written);
    // \\server\share\a becomes \\?\UNC\server\share\a, and C:\a becomes \\?\C:\a.
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// Several errors share one value, so the cause can't be told from the result: a file locked by
// another program and one with access denied both give EACCES. Errors without a case give EIO, so
// a failure is not reported as 0.
int errnoOf(unsigned long win32Error)
{
    switch (win32Error) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANNOT_MAKE:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    default:
        return EIO;
    }
}

} // namespace platform
