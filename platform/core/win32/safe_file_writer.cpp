#include "platform/core/safe_file_writer.h"

#include "platform/core/file_access.h"
#include "platform/core/win32/console_events.h"
#include "platform/core/win32/windows_text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <memory>
#include <windows.h>

namespace platform {

// On Windows the new bytes go to a file beside the target that the system removes should the program end before
// commit(); commit() flushes it and puts it in the target's place with ReplaceFileW, which keeps the replaced
// file's attributes, ACLs and other streams, or, for a new file, renames it there.

namespace {

[[noreturn]] void fail(FileError::Kind kind, int error)
{
    throw FileError(kind, error);
}

[[noreturn]] void failWithLastError(FileError::Kind kind)
{
    fail(kind, errnoOf(GetLastError()));
}

HANDLE handleOf(int fd)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

struct HandleCloser
{
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The path a file's handle has, with every link and junction followed.
std::wstring finalPathOf(HANDLE file)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
}

std::wstring folderOf(const std::wstring &path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring nameOf(const std::wstring &path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// A name beside the target that no one else uses, tried until the system creates the file.
HANDLE createTemporaryBeside(FileSystemCalls &calls, const std::wstring &target, std::wstring &name)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t suffix[40];
        std::swprintf(suffix, std::size(suffix), L".%08lx%04x.tmp", GetCurrentProcessId() ^ GetTickCount(),
                      counter.fetch_add(1) & 0xFFFF);
        // The target's name as far as it leaves room for the rest within the 255 characters of a name.
        name = folderOf(target) + L"~" + nameOf(target).substr(0, 200) + suffix;
        const HANDLE file = calls.createNew(name.c_str());
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

SafeFileWriter::SafeFileWriter(const std::string &path, Existing existing, FileSystemCalls &calls)
    : m_calls(calls), m_keepExisting(existing == Existing::Keep)
{
    if (path.empty())
        fail(FileError::Kind::CannotCreate, ENOENT);
    std::wstring target = widePath(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    // A trailing slash or backslash names a folder, which is never made into a file.
    if (path.ends_with('/') || path.ends_with('\\'))
        fail(FileError::Kind::CannotCreate,
             attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EISDIR : ENOTDIR);
    m_existed = attributes != INVALID_FILE_ATTRIBUTES;
    if (!m_existed) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            fail(FileError::Kind::CannotCreate, errnoOf(error));
    } else {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            fail(FileError::Kind::CannotCreate, EISDIR);
        // Opened to see what it is and where its links lead, and that this user may write it.
        const Handle file(CreateFileW(target.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.get() == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (m_keepExisting && error != ERROR_FILE_NOT_FOUND)
                fail(FileError::Kind::Exists, EEXIST);
            fail(FileError::Kind::CannotCreate, errnoOf(error));
        }
        // A device (NUL, CON, COM1) or a pipe is no file to replace.
        if (GetFileType(file.get()) != FILE_TYPE_DISK)
            fail(FileError::Kind::CannotCreate, EINVAL);
        if (m_keepExisting)
            fail(FileError::Kind::Exists, EEXIST);
        if (attributes & FILE_ATTRIBUTE_READONLY)
            fail(FileError::Kind::CannotCreate, EACCES);
        const std::wstring followed = finalPathOf(file.get());
        if (!followed.empty())
            target = followed;
    }
    m_path = utf8Of(target);

    std::wstring temporary;
    const HANDLE file = createTemporaryBeside(m_calls, target, temporary);
    if (file == INVALID_HANDLE_VALUE)
        failWithLastError(FileError::Kind::CannotCreate);
    // Where the file system cannot remove it on its own, discard() still does.
    m_calls.setDeleteOnClose(file, true);
    m_fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
    if (m_fd < 0) {
        m_calls.close(file);
        m_calls.remove(temporary.c_str());
        fail(FileError::Kind::CannotCreate, EMFILE);
    }
    m_temporary = utf8Of(temporary);
    m_way = Way::Named;
}

// No room is made ahead here: the writes make their own.
class SafeFileWriter::RoomMaker
{
};

void SafeFileWriter::expect(std::uint64_t more)
{
    static_cast<void>(more);
}

SafeFileWriter::~SafeFileWriter()
{
    discard();
}

void SafeFileWriter::discard() noexcept
{
    if (m_fd >= 0)
        _close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty())
        m_calls.remove(widePath(m_temporary).c_str());
    m_temporary.clear();
}

void SafeFileWriter::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!m_calls.write(handleOf(m_fd), bytes.data(), size, &written))
            failWithLastError(FileError::Kind::WriteFailed);
        if (written == 0)
            fail(FileError::Kind::WriteFailed, ENOSPC);
        bytes.remove_prefix(written);
        m_size += written;
    }
}

bool SafeFileWriter::writeCopyOf(int, std::uint64_t)
{
    return false; // the bytes go through the program
}

void SafeFileWriter::startOver()
{
    if (m_fd < 0)
        fail(FileError::Kind::WriteFailed, EBADF);
    const HANDLE file = handleOf(m_fd);
    if (!SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN) || !SetEndOfFile(file))
        failWithLastError(FileError::Kind::WriteFailed);
    m_size = 0;
}

void SafeFileWriter::commit()
{
    if (m_fd < 0)
        fail(FileError::Kind::WriteFailed, EBADF);
    const ConsoleEventsHeld held;
    const HANDLE file = handleOf(m_fd);
    if (!m_calls.flush(file) || !m_calls.setDeleteOnClose(file, false))
        failWithLastError(FileError::Kind::WriteFailed);
    // The temporary file is closed before it takes the target's place (the system renames only files no one
    // holds open); from here to the end it has its name, and a failure removes it.
    const int fd = m_fd;
    m_fd = -1;
    if (_close(fd) != 0) {
        discard();
        fail(FileError::Kind::WriteFailed, errno);
    }
    const std::wstring temporary = widePath(m_temporary);
    const std::wstring target = widePath(m_path);
    bool done = false;
    DWORD error = ERROR_SUCCESS;
    if (m_existed && !m_keepExisting) {
        // ReplaceFileW gives the new file the old one's attributes, where the system does it (Wine does not).
        const DWORD kept =
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        const DWORD attributes = GetFileAttributesW(target.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kept))
            SetFileAttributesW(temporary.c_str(), attributes & kept);
        done = m_calls.replace(target.c_str(), temporary.c_str());
        error = done ? ERROR_SUCCESS : GetLastError();
        // Gone meanwhile: put where it was, as a new file.
        if (!done && error == ERROR_FILE_NOT_FOUND) {
            done = m_calls.move(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
            error = done ? ERROR_SUCCESS : GetLastError();
        }
    } else {
        // Without MOVEFILE_REPLACE_EXISTING the rename fails on a file that appeared meanwhile.
        done = m_calls.move(temporary.c_str(), target.c_str(), m_keepExisting ? 0 : MOVEFILE_REPLACE_EXISTING);
        error = done ? ERROR_SUCCESS : GetLastError();
    }
    if (done) {
        m_temporary.clear();
        return;
    }
    discard();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        fail(m_keepExisting ? FileError::Kind::Exists : FileError::Kind::WriteFailed, EEXIST);
    fail(FileError::Kind::WriteFailed, errnoOf(error));
}

FileSystemCalls &FileSystemCalls::system()
{
    static FileSystemCalls calls;
    return calls;
}

void writeFileSafely(const std::string &path, std::string_view bytes)
{
    SafeFileWriter writer(path);
    writer.write(bytes);
    writer.commit();
}

} // namespace platform
