#pragma once

#include <windows.h>

namespace platform {

// The system calls through which SafeFileWriter changes files on Windows, each as the Win32 API has it (FALSE or
// INVALID_HANDLE_VALUE and GetLastError() on failure). A test puts a failing one in their place to see that a
// failure at any step leaves the old file as it was.
class FileSystemCalls
{
public:
    virtual ~FileSystemCalls() = default;

    // Creates a new file that no other handle may open, readable, writable and deletable.
    virtual HANDLE createNew(const wchar_t *path)
    {
        return CreateFileW(path, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    // Whether the file goes when its last handle closes: so a program ended meanwhile leaves none behind.
    virtual BOOL setDeleteOnClose(HANDLE file, bool remove)
    {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = remove ? TRUE : FALSE;
        return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    }
    virtual BOOL write(HANDLE file, const void *bytes, DWORD size, DWORD *written)
    {
        return WriteFile(file, bytes, size, written, nullptr);
    }
    virtual BOOL flush(HANDLE file) { return FlushFileBuffers(file); }
    virtual BOOL close(HANDLE file) { return CloseHandle(file); }
    // Puts `replacement` in the place of `target`, which keeps its attributes, ACLs and other streams.
    virtual BOOL replace(const wchar_t *target, const wchar_t *replacement)
    {
        return ReplaceFileW(target, replacement, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    }
    // Renames a file, past the system's caches; MOVEFILE_REPLACE_EXISTING among `flags` replaces a file there.
    virtual BOOL move(const wchar_t *from, const wchar_t *to, DWORD flags)
    {
        return MoveFileExW(from, to, flags | MOVEFILE_WRITE_THROUGH);
    }
    virtual BOOL remove(const wchar_t *path) { return DeleteFileW(path); }

    // The calls as the system makes them.
    static FileSystemCalls &system();
};

} // namespace platform
