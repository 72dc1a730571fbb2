/*
 * Reads files and standard input, writes standard output and keeps temporary data in a spool file,
 * with Win32 calls on the handles behind C runtime descriptors. Plain transfers go through
 * readSome() and writeAll(), which move the handle's position; reads at an offset go through
 * readSomeAt(), which puts it back, so the two kinds can alternate. Failed transfers become a
 * FileError with an errno value. A spool is written first and then copied out: copyTo() rewinds
 * the handle and reads to the end, where a later write goes on.
 */
#include "platform/command/byte_streams.h"

#include "platform/command/console_output.h"
#include "platform/core/file_access.h"
#include "platform/core/win32/windows_text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <memory>
#include <windows.h>

namespace platform {

namespace {

// The descriptor goes on owning the handle, so callers must not close it.
HANDLE handleOf(int fd)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// Files are told apart by their volume and their index on it: Windows has no inode numbers.
std::optional<FileIdentity> regularIdentity(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    // Pipes, consoles and folders have no identity here. A handle that failed to open is turned
    // down too, so callers can pass one on unchecked.
    if (file == INVALID_HANDLE_VALUE || GetFileType(file) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    // The two 32-bit halves make one index: high 1 and low 5 give 0x100000005.
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

struct HandleCloser
{
    void operator()(HANDLE handle) const
    {
        // CreateFileW reports failure as INVALID_HANDLE_VALUE, which is not null, so unique_ptr
        // calls the deleter for it as well.
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};

// Opened only to be looked at, whatever else holds it open.
std::unique_ptr<void, HandleCloser> openToLookAt(const std::string &path)
{
    // The backup flag lets folders be opened too; regularIdentity() then turns them down.
    return std::unique_ptr<void, HandleCloser>(CreateFileW(
        widePath(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// A handle opened for the other way only (a standard descriptor the program was started without, see
// fillClosedStandardDescriptors()) fails as a closed descriptor does elsewhere.
int errnoOfTransfer(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_HANDLE ? EBADF : errnoOf(error);
}

void writeAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit count, so a write goes out in pieces of at most 1 GiB: 2.5 GiB
        // takes at least three rounds.
        const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), size, &written, nullptr))
            throw FileError(FileError::Kind::WriteFailed, errnoOfTransfer(GetLastError()));
        // A write that succeeds with no bytes taken would keep this loop going forever, so it is
        // reported as a full disk.
        if (written == 0)
            throw FileError(FileError::Kind::WriteFailed, ENOSPC);
        bytes.remove_prefix(written);
    }
}

// May give fewer bytes than asked for, at most 1 GiB in one call; 0 means the end of the stream
// when size is not 0.
std::size_t readSome(HANDLE file, char *buffer, std::size_t size)
{
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (ReadFile(file, buffer, wanted, &got, nullptr))
        return got;
    const DWORD error = GetLastError();
    // The writing end of a pipe closed: the end of the stream.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
        return 0;
    throw FileError(FileError::Kind::ReadFailed, errnoOfTransfer(error));
}

// Reads at an offset, leaving the place the next plain read goes on from where it was (a read at an offset
// moves it on Windows).
std::size_t readSomeAt(HANDLE file, std::uint64_t offset, char *buffer, std::size_t size)
{
    LARGE_INTEGER place{};
    const LARGE_INTEGER none{};
    // Moving by zero from the current position changes nothing and only tells where it is.
    if (!SetFilePointerEx(file, none, &place, FILE_CURRENT))
        throw FileError(FileError::Kind::ReadFailed, errnoOf(GetLastError()));
    // The structure serves only to carry the offset, split into halves: 0x100000010 becomes
    // OffsetHigh 1 and Offset 0x10.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    const bool read = ReadFile(file, buffer, wanted, &got, &at);
    // Taken before the position is put back, because that call can overwrite the last error.
    const DWORD error = read ? ERROR_SUCCESS : GetLastError();
    SetFilePointerEx(file, place, nullptr, FILE_BEGIN);
    // With an offset given, a read that starts at or past the end of a file fails with
    // ERROR_HANDLE_EOF; callers get 0 for it, as from readSome().
    if (read || error == ERROR_HANDLE_EOF)
        return read ? got : 0;
    throw FileError(FileError::Kind::ReadFailed, errnoOf(error));
}

} // namespace

std::optional<FileIdentity> regularFileAt(const std::string &path)
{
    const auto file = openToLookAt(path);
    return regularIdentity(file.get());
}

bool isStandardInput(const std::string &path)
{
    if (path == "-")
        return true;
    const std::optional<FileIdentity> standard = regularIdentity(GetStdHandle(STD_INPUT_HANDLE));
    // Two empty optionals compare equal, so without the first test a piped input would match any
    // path that has no identity, such as a missing file.
    return standard && regularFileAt(path) == standard;
}

InputStream::InputStream(const std::string &path)
{
    if (path == "-") {
        m_fd = 0;
        m_standardInput = true;
        const HANDLE file = handleOf(m_fd);
        m_identity = regularIdentity(file);
        LARGE_INTEGER size{};
        LARGE_INTEGER at{};
        const LARGE_INTEGER none{};
        // A file given as standard input is read from where its handle stands.
        if (m_identity && GetFileSizeEx(file, &size) && SetFilePointerEx(file, none, &at, FILE_CURRENT) &&
            at.QuadPart <= size.QuadPart) {
            // A handle standing at byte 100 of a 250-byte file gives a start of 100 and a size of
            // 150. A position past the end is kept out by the condition above, as the subtraction
            // would go below zero.
            m_start = static_cast<std::uint64_t>(at.QuadPart);
            m_regularSize = static_cast<std::uint64_t>(size.QuadPart - at.QuadPart);
        }
        return;
    }
    if (path.empty())
        throw FileError(FileError::Kind::CannotOpen, ENOENT);
    const std::wstring name = widePath(path);
    // CreateFileW would refuse a folder with a plain access error, so folders are recognised first
    // to report EISDIR. A path whose attributes cannot be read goes on to CreateFileW, which gives
    // the reason.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw FileError(FileError::Kind::CannotOpen, EISDIR);
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw FileError(FileError::Kind::CannotOpen, errnoOf(GetLastError()));
    // On success the descriptor owns the handle and _close() ends both; on failure the handle is
    // still ours to close.
    m_fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (m_fd < 0) {
        CloseHandle(file);
        throw FileError(FileError::Kind::CannotOpen, EMFILE);
    }
    m_identity = regularIdentity(file);
    LARGE_INTEGER size{};
    if (m_identity && GetFileSizeEx(file, &size))
        m_regularSize = static_cast<std::uint64_t>(size.QuadPart);
}

InputStream::~InputStream()
{
    // Descriptor 0 was not opened here, so it stays open for the rest of the program.
    if (!m_standardInput)
        _close(m_fd);
}

std::size_t InputStream::read(char *buffer, std::size_t size)
{
    return readSome(handleOf(m_fd), buffer, size);
}

std::size_t InputStream::readAt(std::uint64_t offset, char *buffer, std::size_t size)
{
    // Offsets count from where standard input stood at the start, not from the beginning of its
    // file.
    return readSomeAt(handleOf(m_fd), m_start + offset, buffer, size);
}

void StandardOutput::write(std::string_view bytes)
{
    // A console shows text: it is written there in Unicode. Pipes and files get the bytes.
    if (writeToConsole(1, bytes))
        return;
    writeAll(handleOf(1), bytes);
}

std::optional<FileIdentity> StandardOutput::identity()
{
    return regularIdentity(handleOf(1));
}

std::string Spool::folder()
{
    if (const char *tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir)
        return tmpdir;
    wchar_t path[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, path);
    // A length above MAX_PATH is the size the buffer would have needed, and the buffer then holds
    // no path; the current folder serves instead.
    if (length == 0 || length > MAX_PATH)
        return ".";
    std::string folder = utf8Of(std::wstring_view(path, length));
    // Spool() puts its own backslash before the file name, so "C:\Temp\" becomes "C:\Temp".
    if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

Spool::Spool()
{
    // The system removes the file when the spool closes it, or when the program ends, however it ends.
    static std::atomic<unsigned> counter{0};
    const std::wstring folder = widePath(Spool::folder());
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t name[48];
        // The process id keeps programs apart, the counter and clock the spools of one program.
        // The name takes 28 characters and its terminator, well within 48.
        std::swprintf(name, std::size(name), L"\\spool-%08lx-%08x.tmp", GetCurrentProcessId(),
                      counter.fetch_add(1) ^ GetTickCount());
        // CREATE_NEW fails on a name already in use, so an existing file is never taken over;
        // sharing mode 0 keeps others from opening the spool.
        const HANDLE file = CreateFileW((folder + name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            // Only a taken name is worth another try; other errors, such as a missing folder,
            // would come back with the next name too.
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            throw FileError(FileError::Kind::CannotCreate, errnoOf(GetLastError()));
        }
        m_fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
        if (m_fd < 0) {
            CloseHandle(file);
            throw FileError(FileError::Kind::CannotCreate, EMFILE);
        }
        return;
    }
    throw FileError(FileError::Kind::CannotCreate, EEXIST);
}

Spool::~Spool()
{
    _close(m_fd);
}

void Spool::write(std::string_view bytes)
{
    writeAll(handleOf(m_fd), bytes);
    // Counted only once all the bytes are written, since writeAll() throws on failure.
    m_size += bytes.size();
}

std::size_t Spool::readAt(std::uint64_t offset, char *buffer, std::size_t size)
{
    return readSomeAt(handleOf(m_fd), offset, buffer, size);
}

void Spool::moveTo(ByteSink &sink)
{
    // The bytes go with the spool.
    copyTo(sink);
}

void Spool::copyTo(ByteSink &sink)
{
    const HANDLE file = handleOf(m_fd);
    const LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        throw FileError(FileError::Kind::ReadFailed, errnoOf(GetLastError()));
    std::string buffer(std::size_t(1) << 20, '\0');
    while (const std::size_t got = readSome(file, buffer.data(), buffer.size()))
        sink.write(std::string_view(buffer.data(), got));
}

} // namespace platform
