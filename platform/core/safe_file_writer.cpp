#include "file_access.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/magic.h>
#include <memory>
#include <optional>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

[[noreturn]] void fail(FileError::Kind kind, int error)
{
    throw FileError(kind, error);
}

// A path in pieces, for following its links one at a time.
std::vector<std::string> piecesOf(std::string_view path)
{
    std::vector<std::string> pieces;
    std::size_t from = 0;
    while (from <= path.size()) {
        const std::size_t slash = std::min(path.find('/', from), path.size());
        if (slash > from)
            pieces.emplace_back(path.substr(from, slash - from));
        from = slash + 1;
    }
    return pieces;
}

// Whether following `link`, found in `folder`, is what the kernel's protected_symlinks refuses: the folder is
// sticky and everyone may write it, and the link belongs neither to this user nor to the folder's owner, so that
// anyone could have put it there to have another user's file written.
bool isPlantedLink(const struct stat &link, const struct stat &folder)
{
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0 && link.st_uid != geteuid() &&
           link.st_uid != folder.st_uid;
}

// The path with every link followed, as realpath() gives it, for a file that may not exist yet (its folder
// must). Empty with errno set when a folder on the way is missing, links go in a loop, or a link is one that
// isPlantedLink() refuses (EACCES).
std::string followedPath(const std::string &path)
{
    std::string done; // the folders followed so far; empty for the root
    if (!path.starts_with('/')) {
        const std::unique_ptr<char, decltype(&std::free)> working(getcwd(nullptr, 0), &std::free);
        if (!working)
            return {};
        done = working.get() == std::string_view("/") ? std::string() : std::string(working.get());
    }
    std::vector<std::string> pending = piecesOf(path);
    std::reverse(pending.begin(), pending.end()); // the next piece last
    int links = 0;
    while (!pending.empty()) {
        std::string piece = std::move(pending.back());
        pending.pop_back();
        if (piece == ".")
            continue;
        if (piece == "..") {
            done.resize(done.empty() ? 0 : done.rfind('/'));
            continue;
        }
        const std::string next = done + "/" + piece;
        struct stat info
        {
        };
        if (lstat(next.c_str(), &info) != 0) {
            if (errno == ENOENT && pending.empty()) // a new file
                return next;
            return {};
        }
        if (!S_ISLNK(info.st_mode)) {
            done = next;
            continue;
        }
        struct stat folder
        {
        };
        if (++links > 40) {
            errno = ELOOP;
            return {};
        }
        if (lstat(done.empty() ? "/" : done.c_str(), &folder) != 0)
            return {};
        if (isPlantedLink(info, folder)) {
            errno = EACCES;
            return {};
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = readlink(next.c_str(), target.data(), target.size());
        if (length < 0)
            return {};
        target.resize(static_cast<std::size_t>(length));
        if (target.starts_with('/'))
            done.clear();
        std::vector<std::string> more = piecesOf(target);
        pending.insert(pending.end(), more.rbegin(), more.rend());
    }
    return done.empty() ? std::string("/") : done;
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

// Files that the kernel makes up (procfs, sysfs and their kind) are regular files whose writing changes the
// machine, not a text: they are never written.
bool isKernelFileSystem(const struct statfs &system)
{
    switch (system.f_type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case EFIVARFS_MAGIC:
    case PSTOREFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
        return true;
    default:
        return false;
    }
}

bool onKernelFileSystem(const std::string &path)
{
    struct statfs system
    {
    };
    return statfs(path.c_str(), &system) == 0 && isKernelFileSystem(system);
}

// The file-mode creation mask, read without changing it (changing it, even for a moment, would change it for
// every other thread too); none where the system does not tell it.
std::optional<mode_t> creationMask()
{
    std::FILE *status = std::fopen("/proc/self/status", "re");
    if (!status)
        return std::nullopt;
    std::optional<mode_t> mask;
    std::array<char, 256> line{};
    while (!mask && std::fgets(line.data(), static_cast<int>(line.size()), status)) {
        unsigned value = 0;
        if (std::sscanf(line.data(), "Umask: %o", &value) == 1)
            mask = static_cast<mode_t>(value & 0777);
    }
    std::fclose(status);
    return mask;
}

// The ending signals of a command-line program wait while a file is put in place, so that a program asked to
// end meanwhile ends after it, with the file whole.
class EndingSignalsHeld
{
public:
    EndingSignalsHeld()
    {
        sigset_t ending;
        sigemptyset(&ending);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&ending, signal);
        pthread_sigmask(SIG_BLOCK, &ending, &m_before);
    }
    ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld &) = delete;
    EndingSignalsHeld &operator=(const EndingSignalsHeld &) = delete;

private:
    sigset_t m_before{};
};

// A file descriptor closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// A file without a name that holds bytes for a while and goes when closed: in `folder` where it allows one, else
// in $TMPDIR (or /tmp), else in memory. -1 with errno set when none can be made.
int holdingFile(const std::string &folder)
{
    const char *tmpdir = std::getenv("TMPDIR");
    for (const std::string &where : {folder, std::string(tmpdir && *tmpdir ? tmpdir : "/tmp")}) {
        const int fd = open(where.c_str(), O_RDWR | O_TMPFILE | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
    }
    return memfd_create("held-text", MFD_CLOEXEC);
}

// A name for a temporary file beside `path` that is not taken yet, at the time of asking.
std::string temporaryNameBeside(const std::string &path)
{
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::array<unsigned char, 6> random{};
    if (getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
        for (unsigned char &byte : random)
            byte = static_cast<unsigned char>(std::rand());
    }
    std::string name = folderOf(path) + "/." + nameOf(path) + ".";
    for (const unsigned char byte : random)
        name += letters[byte % letters.size()];
    return name;
}

// Creates a temporary file beside `path` with the given mode (which the creation mask and the folder's default
// ACL narrow, as for any new file). -1 with errno set.
int createTemporaryBeside(const std::string &path, mode_t mode, std::string &name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryNameBeside(path);
        const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes all of `bytes` at `offset`. False with errno set.
bool writeAllAt(FileSystemCalls &calls, int fd, std::string_view bytes, off_t offset)
{
    while (!bytes.empty()) {
        const ssize_t written = calls.pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return true;
}

// Copies the first `size` bytes of `from` to `to`, both from their start. False with errno set.
bool copyBytes(FileSystemCalls &calls, int from, int to, std::size_t size)
{
    std::string buffer(std::min<std::size_t>(std::max<std::size_t>(size, 1), std::size_t(1) << 20), '\0');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(from, buffer.data(), std::min(buffer.size(), size - done), static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO; // the held bytes are shorter than written
            return false;
        }
        if (!writeAllAt(calls, to, std::string_view(buffer.data(), static_cast<std::size_t>(got)),
                        static_cast<off_t>(done)))
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Reserves room for `newSize` bytes in a file of `oldSize` bytes without changing a byte of it, so that a full
// disk, a quota or the file-size limit fails before the file is written. False with errno set.
bool reserveRoom(FileSystemCalls &calls, int fd, off_t oldSize, off_t newSize)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(newSize) > limit.rlim_cur) {
        errno = EFBIG;
        return false;
    }
    if (newSize == 0 || calls.fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, newSize) == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    // A file system that cannot reserve without growing the file: it grows past its old end only, and shrinks
    // back should that fail.
    if (newSize <= oldSize)
        return true;
    if (const int error = calls.posixFallocate(fd, oldSize, newSize - oldSize); error != 0) {
        [[maybe_unused]] const int shrunk = ::ftruncate(fd, oldSize);
        errno = error;
        return false;
    }
    return true;
}

// Whether a failure to keep an extended attribute may be let pass: the security and trusted ones are the
// system's, which an ordinary user may not set; the user's own and the ACLs must stay.
bool mayLoseAttribute(std::string_view name)
{
    return name.starts_with("security.") || name.starts_with("trusted.");
}

// The extended attributes of the file at `path` (its ACLs among them), set on `fd` too; an ACL that the new file
// took from its folder's default ACL, which the old file did not have, goes. False with errno set.
bool copyAttributes(FileSystemCalls &calls, const std::string &path, int fd)
{
    std::string names;
    for (;;) {
        const ssize_t size = listxattr(path.c_str(), nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP || errno == ENOSYS;
        names.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = listxattr(path.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE)
            return false;
    }
    bool hadAccessAcl = false;
    std::string value;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        hadAccessAcl = hadAccessAcl || name == "system.posix_acl_access";
        ssize_t size = getxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (size >= 0) {
            value.assign(static_cast<std::size_t>(size), '\0');
            size = getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        }
        const bool kept =
            size >= 0 && calls.fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(size)) == 0;
        if (!kept && !mayLoseAttribute(name))
            return false;
    }
    if (!hadAccessAcl && fremovexattr(fd, "system.posix_acl_access") != 0 && errno != ENODATA && errno != ENOTSUP)
        return false;
    return true;
}

// Whether the new file took an ACL from its folder's default ACL, which then decides its mode.
bool hasAccessAcl(int fd)
{
    return fgetxattr(fd, "system.posix_acl_access", nullptr, 0) >= 0;
}

} // namespace

SafeFileWriter::SafeFileWriter(const std::string &path, Existing existing, FileSystemCalls &calls)
    : m_calls(calls), m_keepExisting(existing == Existing::Keep)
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
    if (stat(path.c_str(), &info) != 0) {
        const int error = errno;
        if (error != ENOENT || lstat(path.c_str(), &info) == 0) // a link that leads nowhere is not followed
            fail(FileError::Kind::CannotCreate, error);
    }
    m_path = followedPath(path);
    if (m_path.empty())
        fail(FileError::Kind::CannotCreate, errno);
    const std::string folder = folderOf(m_path);
    m_existed = lstat(m_path.c_str(), &info) == 0;
    if (m_existed) {
        if (!S_ISREG(info.st_mode))
            fail(FileError::Kind::CannotCreate, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        // A file without its owner's write bit is read-only for everyone, root too, who could write it anyway.
        if ((info.st_mode & S_IWUSR) == 0)
            fail(FileError::Kind::CannotCreate, EACCES);
        if (faccessat(AT_FDCWD, m_path.c_str(), W_OK, AT_EACCESS) != 0)
            fail(FileError::Kind::CannotCreate, errno);
        m_mode = info.st_mode & 07777;
        m_owner = info.st_uid;
        m_group = info.st_gid;
    }
    if (onKernelFileSystem(m_existed ? m_path : folder))
        fail(FileError::Kind::CannotCreate, EINVAL);

    // A file of several names is written in place, so that they all stay one file.
    if (!m_existed || info.st_nlink <= 1) {
        m_fd = m_calls.openNameless(folder.c_str(), m_existed ? 0600 : 0666);
        if (m_fd >= 0) {
            m_way = Way::Nameless;
            return;
        }
        m_fd = createTemporaryBeside(m_path, m_existed ? 0600 : 0666, m_temporary);
        if (m_fd >= 0) {
            m_way = Way::Named;
            return;
        }
        m_temporary.clear();
    }
    // No file can be made beside it (a folder the user may not write, a name at the length limit, no inode
    // left): the bytes are held elsewhere until commit() writes them in place, where the user may write.
    if (!m_existed && faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        fail(FileError::Kind::CannotCreate, errno);
    m_fd = holdingFile(folder);
    if (m_fd < 0)
        fail(FileError::Kind::CannotCreate, errno);
    m_way = Way::InPlace;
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
        const ssize_t written = m_calls.write(m_fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(FileError::Kind::WriteFailed, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        m_size += static_cast<std::size_t>(written);
    }
}

void SafeFileWriter::commit()
{
    if (m_fd < 0)
        fail(FileError::Kind::WriteFailed, EBADF);
    const EndingSignalsHeld held;
    if (m_way != Way::InPlace) {
        prepareReplacement();
        if (m_calls.fsync(m_fd) != 0)
            fail(FileError::Kind::WriteFailed, errno);
        if (putInPlace()) {
            discard();
            syncFolder();
            return;
        }
    }
    writeInPlace();
    discard();
}

void SafeFileWriter::prepareReplacement()
{
    if (m_existed) {
        // Root gives the new file the owner and group of the one it replaces.
        if (fchown(m_fd, m_owner, m_group) != 0) {
            // Another user cannot give the owner back; where allowed, the file keeps at least its group.
            [[maybe_unused]] const int groupKept = fchown(m_fd, static_cast<uid_t>(-1), m_group);
        }
        if (!copyAttributes(m_calls, m_path, m_fd))
            fail(FileError::Kind::WriteFailed, errno);
        // After the owner: a change of owner clears the set-user and set-group bits.
        if (m_calls.fchmod(m_fd, static_cast<mode_t>(m_mode)) != 0)
            fail(FileError::Kind::WriteFailed, errno);
        return;
    }
    // A new file gets the mode any new file gets; a nameless one is not narrowed by the mask on every system.
    const std::optional<mode_t> mask = creationMask();
    if (m_way == Way::Nameless && mask && !hasAccessAcl(m_fd) && m_calls.fchmod(m_fd, 0666 & ~*mask) != 0)
        fail(FileError::Kind::WriteFailed, errno);
}

// True when the new file took the target's place; false when the folder refused it the name and the bytes are
// to be written in place instead.
bool SafeFileWriter::putInPlace()
{
    if (m_way == Way::Nameless)
        return linkNamelessInPlace();
    if (!m_keepExisting)
        return renameInPlace(m_temporary);
    // The check in the constructor may be old news by now: the kernel refuses the rename when a file has
    // appeared since. Where the file system cannot do that, a hard link refuses as well.
    if (m_calls.renameNoReplace(m_temporary.c_str(), m_path.c_str()) == 0) {
        m_temporary.clear();
        return true;
    }
    if (errno == EEXIST)
        fail(FileError::Kind::Exists, errno);
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (m_calls.link(m_temporary.c_str(), m_path.c_str()) != 0) {
        if (errno == EEXIST)
            fail(FileError::Kind::Exists, errno);
        return false;
    }
    return true; // the temporary name goes with discard()
}

bool SafeFileWriter::linkNamelessInPlace()
{
    // Where no file is at the path, the file gets its name at once; a link never replaces a file, so a file
    // kept is kept also when it appeared meanwhile.
    if (m_keepExisting || !m_existed) {
        if (m_calls.linkNameless(m_fd, m_path.c_str()) == 0)
            return true;
        if (errno == EEXIST && m_keepExisting)
            fail(FileError::Kind::Exists, errno);
        if (errno != EEXIST)
            return false;
    }
    // A file is there: the new one gets a temporary name beside it, then takes its place.
    std::string temporary;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryNameBeside(m_path);
        if (m_calls.linkNameless(m_fd, temporary.c_str()) == 0)
            return renameInPlace(temporary);
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool SafeFileWriter::renameInPlace(const std::string &from)
{
    if (m_calls.rename(from.c_str(), m_path.c_str()) == 0) {
        if (from == m_temporary)
            m_temporary.clear();
        return true;
    }
    if (from != m_temporary)
        unlink(from.c_str());
    return false;
}

void SafeFileWriter::syncFolder()
{
    // The new name is in the folder; a folder the user may not read cannot be synced, and some file systems
    // sync folders by themselves.
    const Descriptor folder(open(folderOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0 && m_calls.fsync(folder.get()) != 0 && errno != EINVAL && errno != EROFS)
        fail(FileError::Kind::WriteFailed, errno);
}

void SafeFileWriter::writeInPlace()
{
    // Opened without truncating, and never where opening would wait or do anything but give the file.
    constexpr int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    bool created = true;
    int fd = open(m_path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST && !m_keepExisting) {
        created = false;
        fd = open(m_path.c_str(), flags);
    }
    Descriptor target(fd);
    if (fd < 0)
        fail(errno == EEXIST ? FileError::Kind::Exists : FileError::Kind::CannotCreate, errno);
    struct stat info
    {
    };
    struct statfs system
    {
    };
    if (fstat(target.get(), &info) != 0 || !S_ISREG(info.st_mode) || fstatfs(target.get(), &system) != 0 ||
        isKernelFileSystem(system))
        fail(FileError::Kind::CannotCreate, EINVAL);

    const auto failCreated = [&](int error) {
        if (created)
            unlink(m_path.c_str());
        fail(FileError::Kind::WriteFailed, error);
    };
    const off_t oldSize = info.st_size;
    const auto newSize = static_cast<off_t>(m_size);
    if (!reserveRoom(m_calls, target.get(), oldSize, newSize))
        failCreated(errno);
    // The old bytes are kept aside, to be put back should a write over them fail.
    const Descriptor old(oldSize > 0 ? holdingFile(folderOf(m_path)) : -1);
    if (oldSize > 0) {
        const Descriptor reading(open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (old.get() < 0 || reading.get() < 0 ||
            !copyBytes(m_calls, reading.get(), old.get(), static_cast<std::size_t>(oldSize)))
            fail(FileError::Kind::WriteFailed, errno);
    }
    const auto putBack = [&](int error) {
        if (created)
            failCreated(error);
        // As far as the disk lets it; the failure is reported either way.
        if (copyBytes(m_calls, old.get(), target.get(), static_cast<std::size_t>(oldSize)) &&
            m_calls.ftruncate(target.get(), oldSize) == 0)
            m_calls.fsync(target.get());
        fail(FileError::Kind::WriteFailed, error);
    };
    // Written over, and cut to its new size only when the new bytes are all there.
    if (!copyBytes(m_calls, m_fd, target.get(), m_size) || m_calls.ftruncate(target.get(), newSize) != 0 ||
        m_calls.fsync(target.get()) != 0)
        putBack(errno);
    if (close(target.release()) != 0)
        fail(FileError::Kind::WriteFailed, errno);
}

int FileSystemCalls::linkNameless(int fd, const char *to)
{
    // Through the descriptor's name in /proc, which needs no privilege; without /proc, as only a privileged
    // user may.
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, name.c_str(), AT_FDCWD, to, AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0)
        return -1;
    return ::linkat(fd, "", AT_FDCWD, to, AT_EMPTY_PATH);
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
