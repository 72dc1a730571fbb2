#include "platform/core/file_access.h"
#include "platform/core/win32/windows_text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace platform {

namespace {

[[noreturn]] void fail(FileError::Kind kind, int error)
{
    throw FileError(kind, error);
}

HANDLE handleOf(int fd)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

} // namespace

ReadableFile::ReadableFile(const std::string &path)
{
    if (path.empty())
        fail(FileError::Kind::CannotOpen, ENOENT);
    const std::wstring name = widePath(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        fail(FileError::Kind::CannotOpen, errnoOf(GetLastError()));
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        fail(FileError::Kind::CannotOpen, EISDIR);
    // Others may go on reading, writing, renaming or removing the file while it is read, as on every system.
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        fail(FileError::Kind::CannotOpen, errnoOf(GetLastError()));
    // Only files on a disk: a device (NUL, CON, COM1) or a pipe is no file to read.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        fail(FileError::Kind::CannotOpen, EINVAL);
    }
    m_fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (m_fd < 0) {
        CloseHandle(file);
        fail(FileError::Kind::CannotOpen, EMFILE);
    }
}

ReadableFile::~ReadableFile()
{
    _close(m_fd);
}

std::size_t ReadableFile::read(char *buffer, std::size_t size)
{
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!ReadFile(handleOf(m_fd), buffer, wanted, &got, nullptr))
        fail(FileError::Kind::ReadFailed, errnoOf(GetLastError()));
    return got;
}

std::uint64_t ReadableFile::size() const
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(m_fd), &size) || size.QuadPart < 0)
        fail(FileError::Kind::ReadFailed, errnoOf(GetLastError()));
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t ReadableFile::readAt(std::uint64_t offset, char *buffer, std::size_t size) const
{
    // A read at an offset of its own. Unlike pread it moves the file's position: a reader of a file takes one kind of
    // read or the other, never both.
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>((offset + done) & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        if (!ReadFile(handleOf(m_fd), buffer + done, wanted, &got, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            fail(FileError::Kind::ReadFailed, errnoOf(GetLastError()));
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

std::size_t ReadableFile::reportedSize() const
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(m_fd), &size) || size.QuadPart < 0)
        return 0;
    return static_cast<std::size_t>(size.QuadPart);
}

} // namespace platform
