/*
 * Implements the command-line streams directly on POSIX descriptors. InputStream opens a path or
 * borrows standard input, and notes identity, size and starting place if it is a regular file.
 * Spool collects output in a nameless temporary file and later hands it to a ByteSink, first
 * offering the descriptor through writeCopyOf() and otherwise reading the bytes back through a
 * buffer. The helpers at the top retry calls that a signal interrupted and turn other errors into
 * FileError.
 */
#include "platform/command/byte_streams.h"

#include "platform/core/file_access.h"
#include "platform/core/posix/background_fallocate.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <linux/falloc.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::optional<FileIdentity> regularIdentity(const struct stat &info)
{
    if (!S_ISREG(info.st_mode))
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

void writeAll(int fd, std::string_view bytes)
{
    // The system may take only part of the bytes, so the loop drops what was taken and offers the
    // rest.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw FileError(FileError::Kind::WriteFailed, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::size_t readSome(int fd, char *buffer, std::size_t size)
{
    // Fewer bytes than asked for is a normal result, as from a pipe; callers go on until they get
    // 0.
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            throw FileError(FileError::Kind::ReadFailed, errno);
    }
}

std::size_t readSomeAt(int fd, std::uint64_t offset, char *buffer, std::size_t size)
{
    for (;;) {
        // pread leaves the descriptor's own place alone, so these reads do not disturb read() or a
        // spool's next write().
        const ssize_t got = ::pread(fd, buffer, size, static_cast<off_t>(offset));
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            throw FileError(FileError::Kind::ReadFailed, errno);
    }
}

} // namespace

std::optional<FileIdentity> regularFileAt(const std::string &path)
{
    struct stat info
    {
    };
    if (stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return regularIdentity(info);
}

bool isStandardInput(const std::string &path)
{
    if (path == "-")
        return true;
    struct stat named
    {
    };
    struct stat standard
    {
    };
    return stat(path.c_str(), &named) == 0 && fstat(STDIN_FILENO, &standard) == 0 && named.st_dev == standard.st_dev &&
           named.st_ino == standard.st_ino;
}

InputStream::InputStream(const std::string &path)
{
    struct stat info
    {
    };
    if (path == "-") {
        m_fd = STDIN_FILENO;
        m_standardInput = true;
        if (fstat(m_fd, &info) == 0) {
            m_identity = regularIdentity(info);
            // A file given as standard input is read from where its descriptor stands.
            const off_t at = m_identity ? lseek(m_fd, 0, SEEK_CUR) : -1;
            // With a file of 100 bytes standing at 30, m_start is 30 and m_regularSize 70, and
            // readAt(5) reads from byte 35. A place past the end sets neither, and the input is
            // then just a stream.
            if (at >= 0 && at <= info.st_size) {
                m_start = static_cast<std::uint64_t>(at);
                m_regularSize = static_cast<std::uint64_t>(info.st_size - at);
            }
        }
        return;
    }
    if (path.empty())
        throw FileError(FileError::Kind::CannotOpen, ENOENT);
    m_fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0)
        throw FileError(FileError::Kind::CannotOpen, errno);
    if (fstat(m_fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        // The error is picked before close(), which may change errno. For a folder fstat succeeded
        // and set no errno, hence EISDIR. The descriptor is closed here because a constructor that
        // throws gets no destructor call.
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        close(m_fd);
        throw FileError(FileError::Kind::CannotOpen, error);
    }
    m_identity = regularIdentity(info);
    if (m_identity) {
        m_regularSize = static_cast<std::uint64_t>(info.st_size);
        posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
}

InputStream::~InputStream()
{
    // Standard input was not opened here, so it stays open for the rest of the program.
    if (!m_standardInput)
        close(m_fd);
}

std::size_t InputStream::read(char *buffer, std::size_t size)
{
    return readSome(m_fd, buffer, size);
}

std::size_t InputStream::readAt(std::uint64_t offset, char *buffer, std::size_t size)
{
    return readSomeAt(m_fd, m_start + offset, buffer, size);
}

void StandardOutput::write(std::string_view bytes)
{
    writeAll(STDOUT_FILENO, bytes);
}

std::optional<FileIdentity> StandardOutput::identity()
{
    struct stat info
    {
    };
    if (fstat(STDOUT_FILENO, &info) != 0)
        return std::nullopt;
    return regularIdentity(info);
}

std::string Spool::folder()
{
    const char *tmpdir = std::getenv("TMPDIR");
    return tmpdir && *tmpdir ? tmpdir : "/tmp";
}

Spool::Spool()
{
    const std::string where = folder();
    m_fd = open(where.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    if (m_fd >= 0)
        return;
    // Where the file system has no nameless files, a named one is removed at once.
    std::string name = where + "/.spool.XXXXXX";
    m_fd = mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0)
        throw FileError(FileError::Kind::CannotCreate, errno);
    // mkostemp has put the real name into `name`. The file itself lives on until m_fd is closed.
    unlink(name.c_str());
}

Spool::~Spool()
{
    close(m_fd);
}

void Spool::write(std::string_view bytes)
{
    writeAll(m_fd, bytes);
    // Counted only once all the bytes are written: if writeAll throws, part of them may be in the
    // file uncounted.
    m_size += bytes.size();
}

std::size_t Spool::readAt(std::uint64_t offset, char *buffer, std::size_t size)
{
    return readSomeAt(m_fd, offset, buffer, size);
}

void Spool::copyTo(ByteSink &sink)
{
    if (sink.writeCopyOf(m_fd, m_size))
        return;
    // Reads and writes share the descriptor's place, which stands at the end after writing.
    // Reading through to the end brings it back there, so write() can go on appending afterwards.
    if (lseek(m_fd, 0, SEEK_SET) != 0)
        throw FileError(FileError::Kind::ReadFailed, errno);
    std::string buffer(std::size_t(1) << 20, '\0');
    while (const std::size_t got = readSome(m_fd, buffer.data(), buffer.size()))
        sink.write(std::string_view(buffer.data(), got));
}

void Spool::moveTo(ByteSink &sink)
{
    if (sink.writeCopyOf(m_fd, m_size)) {
        m_size = 0;
        // The sink has everything by now, so a failure to truncate costs only space until the
        // descriptor closes and is not reported.
        const bool emptied = ftruncate(m_fd, 0) == 0;
        static_cast<void>(emptied);
        return;
    }
    constexpr std::size_t kLetGoStep = std::size_t(16) << 20;
    // The bytes read back are let go of on a thread of their own: a file system in memory frees its pages about as
    // slowly as it fills them, and this way alongside the copy that reads them.
    std::unique_ptr<BackgroundFallocate> letGo;
    // Below 32 MiB no thread is started, and the space is freed by the truncation at the end.
    if (m_size >= 2 * kLetGoStep) {
        try {
            letGo = std::make_unique<BackgroundFallocate>(m_fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0);
        } catch (const std::exception &) {
            // No thread to spare: the bytes go with the spool.
        }
    }
    std::string buffer(std::size_t(1) << 20, '\0');
    std::uint64_t at = 0;
    std::uint64_t letGoTo = 0;
    while (const std::size_t got = readSomeAt(m_fd, at, buffer.data(), buffer.size())) {
        sink.write(std::string_view(buffer.data(), got));
        at += got;
        // upTo() is called only after the sink has taken the bytes, so nothing still to be read is
        // let go of. With full reads of 1 MiB the first call comes after 16 of them, at 16 MiB,
        // and the next at 32 MiB; a shorter tail is left to the truncation.
        if (letGo && at >= letGoTo + kLetGoStep) {
            letGoTo = at;
            letGo->upTo(letGoTo);
        }
    }
    // The helper works on the same descriptor, so it is ended before the file is truncated. If the
    // sink throws, unwinding destroys it before the spool can close m_fd.
    letGo.reset();
    // Nothing is left to read back; the file's size goes too where it can (its bytes are gone all the same).
    m_size = 0;
    const bool emptied = ftruncate(m_fd, 0) == 0;
    static_cast<void>(emptied);
}

} // namespace platform
