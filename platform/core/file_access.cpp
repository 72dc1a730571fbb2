#include "file_access.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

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

// The path a link leads to, or the path itself; empty when a link leads nowhere.
std::string resolved(const std::string &path)
{
    const std::unique_ptr<char, decltype(&std::free)> target(realpath(path.c_str(), nullptr), &std::free);
    return target ? std::string(target.get()) : std::string();
}

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t defaultFileMode()
{
    const mode_t mask = umask(0); // the only way to read the mask; set back at once
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

FileError::FileError(Kind kind, int error) : std::runtime_error(describe(kind, error)), m_kind(kind), m_error(error)
{
}

ReadableFile::ReadableFile(const std::string &path)
{
    // A FIFO would block the open until a writer comes, and opening a device can have effects of its own: look
    // first, then open without waiting and look again at what was opened.
    struct stat info
    {
    };
    if (path.empty() || stat(path.c_str(), &info) != 0)
        fail(FileError::Kind::CannotOpen, path.empty() ? ENOENT : errno);
    if (!S_ISREG(info.st_mode))
        fail(FileError::Kind::CannotOpen, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    m_fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0)
        fail(FileError::Kind::CannotOpen, errno);
    if (fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISREG(info.st_mode) ? errno : EINVAL;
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
        if (errno != EINTR)
            fail(FileError::Kind::ReadFailed, errno);
    }
}

std::string ReadableFile::readAll(std::size_t limit)
{
    // The reported size is only a first guess: files of the kernel report 0, and a file may grow while read.
    struct stat info
    {
    };
    const std::size_t reported = fstat(m_fd, &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
    if (reported > limit)
        fail(FileError::Kind::TooLarge, 0);
    const std::size_t room = limit == SIZE_MAX ? limit : limit + 1; // one byte more tells a file beyond the limit
    std::string bytes(std::min(std::max<std::size_t>(reported + 1, 4096), room), '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used >= room)
                fail(FileError::Kind::TooLarge, 0);
            bytes.resize(std::min(std::max(bytes.size() * 2, std::size_t(1) << 16), room));
        }
        const std::size_t got = read(bytes.data() + used, bytes.size() - used);
        if (got == 0)
            break;
        used += got;
        if (used > limit)
            fail(FileError::Kind::TooLarge, 0);
    }
    bytes.resize(used);
    return bytes;
}

SafeFileWriter::SafeFileWriter(const std::string &path, Existing existing) : m_keepExisting(existing == Existing::Keep)
{
    if (path.empty())
        fail(FileError::Kind::CannotCreate, ENOENT);

    struct stat info
    {
    };
    // A file that is kept is reported as there; anything else at the path could not be replaced either.
    if (m_keepExisting && lstat(path.c_str(), &info) == 0) {
        if (stat(path.c_str(), &info) != 0) // a link that leads nowhere
            fail(FileError::Kind::CannotCreate, EEXIST);
        if (!S_ISREG(info.st_mode))
            fail(FileError::Kind::CannotCreate, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        fail(FileError::Kind::Exists, EEXIST);
    }
    if (stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            fail(FileError::Kind::CannotCreate, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        // A file without its owner's write bit is read-only for everyone, root too, who could write it anyway.
        if ((info.st_mode & S_IWUSR) == 0)
            fail(FileError::Kind::CannotCreate, EACCES);
        if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
            fail(FileError::Kind::CannotCreate, errno);
        m_path = resolved(path);
        if (m_path.empty())
            fail(FileError::Kind::CannotCreate, errno);
        m_existed = true;
        m_mode = info.st_mode & 07777;
        m_owner = info.st_uid;
        m_group = info.st_gid;
    } else {
        const int error = errno;
        if (error != ENOENT || lstat(path.c_str(), &info) == 0) // a link that leads nowhere is not followed
            fail(FileError::Kind::CannotCreate, error);
        m_path = path;
        m_mode = defaultFileMode();
    }

    std::string temporary = folderOf(m_path) + "/." + nameOf(m_path) + ".XXXXXX";
    m_fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (m_fd >= 0) {
        m_temporary = std::move(temporary);
        return;
    }

    // No room for a temporary file (a folder the user may not write, a name at the length limit): write in
    // place, without waiting should the path have become a FIFO meanwhile.
    m_fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (m_keepExisting ? O_EXCL : 0),
                0666);
    if (m_fd < 0)
        fail(errno == EEXIST && m_keepExisting ? FileError::Kind::Exists : FileError::Kind::CannotCreate, errno);
    if (fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode) || ftruncate(m_fd, 0) != 0) {
        const int error = S_ISREG(info.st_mode) ? errno : EINVAL;
        discard();
        fail(FileError::Kind::CannotCreate, error);
    }
}

SafeFileWriter::~SafeFileWriter()
{
    discard();
}

void SafeFileWriter::discard() noexcept
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty())
        unlink(m_temporary.c_str());
    m_temporary.clear();
}

void SafeFileWriter::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(FileError::Kind::WriteFailed, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void SafeFileWriter::commit()
{
    if (!m_temporary.empty()) {
        // Root gives the new file the owner and group of the one it replaces.
        if (m_existed && fchown(m_fd, m_owner, m_group) != 0) {
            // Another user cannot give the owner back; where allowed, the file keeps at least its group.
            [[maybe_unused]] const int groupKept = fchown(m_fd, static_cast<uid_t>(-1), m_group);
        }
        // After the owner: a change of owner clears the set-user and set-group bits.
        if (fchmod(m_fd, static_cast<mode_t>(m_mode)) != 0)
            fail(FileError::Kind::WriteFailed, errno);
    }
    if (fsync(m_fd) != 0)
        fail(FileError::Kind::WriteFailed, errno);
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0)
        fail(FileError::Kind::WriteFailed, errno);
    if (!m_temporary.empty()) {
        if (m_keepExisting)
            putInPlaceWithoutReplacing();
        else if (rename(m_temporary.c_str(), m_path.c_str()) != 0)
            fail(FileError::Kind::WriteFailed, errno);
        m_temporary.clear();
    }
}

void SafeFileWriter::putInPlaceWithoutReplacing()
{
    // The check in the constructor may be old news by now: the kernel refuses the rename when a file has
    // appeared since. Where the file system cannot do that, a hard link refuses as well.
    if (renameat2(AT_FDCWD, m_temporary.c_str(), AT_FDCWD, m_path.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS)
        fail(errno == EEXIST ? FileError::Kind::Exists : FileError::Kind::WriteFailed, errno);
    if (link(m_temporary.c_str(), m_path.c_str()) != 0)
        fail(errno == EEXIST ? FileError::Kind::Exists : FileError::Kind::WriteFailed, errno);
    unlink(m_temporary.c_str());
}

void writeFileSafely(const std::string &path, std::string_view bytes)
{
    SafeFileWriter writer(path);
    writer.write(bytes);
    writer.commit();
}

} // namespace platform
