/*
 * Opens regular files for reading and turns each failure into a FileError carrying a kind and the
 * system's error number. A ReadableFile owns its descriptor from a successful constructor to its
 * destructor. read() moves along the file, readAt() leaves that position alone, and readAll()
 * gathers the rest up to a limit by repeated read() calls.
 */
#include "platform/core/file_access.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <utility>

namespace platform {

namespace {

[[noreturn]] void fail(FileError::Kind kind, int error)
{
    throw FileError(kind, error);
}

std::string_view kindText(FileError::Kind kind)
{
    switch (kind) {
    case FileError::Kind::CannotOpen:
        return "cannot open file";
    case FileError::Kind::TooLarge:
        return "file too large";
    case FileError::Kind::ReadFailed:
        return "read error";
    case FileError::Kind::CannotCreate:
        return "cannot create file";
    case FileError::Kind::Exists:
        return "file exists";
    case FileError::Kind::WriteFailed:
        break;
    }
    return "write error";
}

std::string describe(FileError::Kind kind, int error)
{
    std::string text(kindText(kind));
    if (error != 0)
        text += std::string(": ") + std::strerror(error);
    return text;
}

} // namespace

FileError::FileError(Kind kind, int error, std::string keptCopy)
    : std::runtime_error(describe(kind, error)), m_kind(kind), m_error(error), m_keptCopy(std::move(keptCopy))
{
}

#ifndef _WIN32 // win32/readable_file.cpp opens and reads files on Windows
ReadableFile::ReadableFile(const std::string &path)
{
    // A FIFO would block the open until a writer comes, and opening a device can have effects of its own: look
    // first, then open without waiting and look again at what was opened.
    struct stat info
    {
    };
    // stat() follows links, so a link to a regular file is accepted.
    if (path.empty() || stat(path.c_str(), &info) != 0)
        fail(FileError::Kind::CannotOpen, path.empty() ? ENOENT : errno);
    if (!S_ISREG(info.st_mode))
        fail(FileError::Kind::CannotOpen, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    m_fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0)
        fail(FileError::Kind::CannotOpen, errno);
    if (fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // If fstat() failed, info still describes the regular file seen by stat(), so errno holds
        // the reason; otherwise the file was exchanged for another kind. The error is saved first
        // because close() may change errno.
        const int error = S_ISREG(info.st_mode) ? errno : EINVAL;
        // A constructor that throws gets no destructor call, so the descriptor must be closed
        // here.
        close(m_fd);
        fail(FileError::Kind::CannotOpen, error);
    }
}

ReadableFile::~ReadableFile()
{
    close(m_fd);
}

std::size_t ReadableFile::read(char *buffer, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, size);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        // A signal that interrupts the read before any data came is no failure; the read is simply
        // repeated.
        if (errno != EINTR)
            fail(FileError::Kind::ReadFailed, errno);
    }
}

std::uint64_t ReadableFile::size() const
{
    struct stat info
    {
    };
    if (fstat(m_fd, &info) != 0)
        fail(FileError::Kind::ReadFailed, errno);
    return static_cast<std::uint64_t>(info.st_size);
}

std::size_t ReadableFile::readAt(std::uint64_t offset, char *buffer, std::size_t size) const
{
    // pread() may deliver less than asked, so the loop goes on until the buffer is full or the
    // file ends. A result below size therefore means the end was reached.
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(m_fd, buffer + done, std::min<std::size_t>(size - done, SSIZE_MAX),
                                  static_cast<off_t>(offset + done));
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(FileError::Kind::ReadFailed, errno);
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t ReadableFile::reportedSize() const
{
    struct stat info
    {
    };
    // A failure gives 0 instead of an exception, as the caller uses the size just as a guess.
    return fstat(m_fd, &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
}
#endif

std::string ReadableFile::readAll(std::size_t limit)
{
    // The reported size is only a first guess: files of the kernel report 0, and a file may grow while read.
    const std::size_t reported = reportedSize();
    if (reported > limit)
        fail(FileError::Kind::TooLarge, 0);
    const std::size_t room = limit == SIZE_MAX ? limit : limit + 1; // one byte more tells a file beyond the limit
    // The extra byte lets the end be found without growing: a reported size of 5000 gives a buffer
    // of 5001, and the last read returns 0. With a limit of 10, room is 11, and an eleventh byte
    // proves the file too large.
    std::string bytes(std::min(std::max<std::size_t>(reported + 1, 4096), room), '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used >= room)
                fail(FileError::Kind::TooLarge, 0);
            // Grows to at least 65536 bytes, then doubles, and never goes beyond room.
            bytes.resize(std::min(std::max(bytes.size() * 2, std::size_t(1) << 16), room));
        }
        const std::size_t got = read(bytes.data() + used, bytes.size() - used);
        if (got == 0)
            break;
        used += got;
        if (used > limit)
            fail(FileError::Kind::TooLarge, 0);
    }
    // Cuts off the unused part of the buffer, which still holds zero bytes.
    bytes.resize(used);
    return bytes;
}

} // namespace platform
