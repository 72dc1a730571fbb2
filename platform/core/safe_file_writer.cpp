#include "platform/core/safe_file_writer.h"

#include "platform/core/file_access.h"
#include "platform/core/posix/background_fallocate.h"
#include "platform/core/save_signals.h"
#include "platform/core/saved_file_names.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/magic.h>
#include <memory>
#include <optional>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

[[noreturn]] void fail(FileError::Kind kind, int error, std::string keptCopy = {})
{
    throw FileError(kind, error, std::move(keptCopy));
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
    void reset(int fd)
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }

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
    const std::string folder = folderOf(path);
    return folder + "/" + temporaryPrefixFor(nameOf(path), longestNameIn(folder)) + randomNameEnd();
}

// Creates a temporary file beside `path` with the given mode (which the creation mask and the folder's default
// ACL narrow, as for any new file), locked so that other saves of the target leave it alone. -1 with errno set.
int createTemporaryBeside(const std::string &path, mode_t mode, std::string &name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryNameBeside(path);
        const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            if (fd >= 0)
                flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// Whether a folder's refusal to take a file (or a file's name) is one that no retry mends, so that the target may
// be written in place instead: no right to, no room or inode left, a name too long, another file system, a
// file mounted on its own, a file system without the call. Any other failure (a failing disk) fails the save.
bool isLastingRefusal(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EXDEV:
    case EBUSY:
    case ENOSYS:
    case EOPNOTSUPP:
    case ENOSPC:
    case EDQUOT:
    case ENAMETOOLONG:
    case EMLINK:
    case EEXIST:
    case EROFS:
        return true;
    default:
        return false;
    }
}

// Whether putting a finished file in place by its name failed for good reason to write the target in place: the
// folder refuses it (a sticky folder, another file system, a file mounted on its own, a file system without
// renaming). A full disk or a failing one leaves the old file as it is.
bool mayWriteInPlaceAfterRefusedName(int error)
{
    return error == EXDEV || error == EPERM || error == EACCES || error == EBUSY || error == ENOSYS ||
           error == EOPNOTSUPP;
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
    // A file system that cannot reserve without growing the file: it grows past its old end only (and the caller
    // cuts it back should that fail).
    if (newSize <= oldSize)
        return true;
    if (const int error = calls.posixFallocate(fd, oldSize, newSize - oldSize); error != 0) {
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

// Takes the lock that saves written over a file in place hold, so that two of them never mix their bytes: waits
// for another save that holds it, but not for ever. False with errno set.
bool lockForWriting(FileSystemCalls &calls, int fd)
{
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
        if (calls.flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        // File systems without locks let every save through, as before there were any.
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS)
            return true;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
}

// Where the old bytes of a file written over in place wait until the new ones are all there: a file that
// outlives a killed program, beside the target where the folder takes one, else in $TMPDIR (or /tmp) under the
// target's name, readable by this user alone; else, losing only that, a file in memory.
class KeptCopy
{
public:
    KeptCopy(FileSystemCalls &calls, const std::string &target) : m_calls(calls)
    {
        const char *tmpdir = std::getenv("TMPDIR");
        for (const std::string &where : {folderOf(target), std::string(tmpdir && *tmpdir ? tmpdir : "/tmp")}) {
            const std::string prefix = where + "/" + keptCopyPrefixFor(nameOf(target), longestNameIn(where));
            for (int attempt = 0; attempt < 100 && m_fd.get() < 0; ++attempt) {
                m_path = prefix + randomNameEnd();
                m_fd.reset(open(m_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
                if (m_fd.get() < 0 && errno != EEXIST)
                    break;
            }
            if (m_fd.get() >= 0)
                return;
        }
        m_path.clear();
        m_fd.reset(memfd_create("old-text", MFD_CLOEXEC));
    }
    ~KeptCopy()
    {
        if (!m_path.empty() && !m_keep)
            unlink(m_path.c_str());
    }
    KeptCopy(const KeptCopy &) = delete;
    KeptCopy &operator=(const KeptCopy &) = delete;

    // Copies the first `size` bytes of `from` and makes them last. False with errno set.
    bool take(int from, std::size_t size)
    {
        if (m_fd.get() < 0)
            return false;
        return copyBytes(m_calls, from, m_fd.get(), size) && m_calls.fsync(m_fd.get()) == 0;
    }
    int get() const { return m_fd.get(); }
    // Leaves the copy for the user and gives its name, empty where it has none.
    const std::string &keep()
    {
        m_keep = true;
        return m_path;
    }

private:
    FileSystemCalls &m_calls;
    std::string m_path;
    Descriptor m_fd;
    bool m_keep = false;
};

} // namespace

SafeFileWriter::SafeFileWriter(const std::string &path, Existing existing, FileSystemCalls &calls)
    : m_calls(calls), m_keepExisting(existing == Existing::Keep)
{
    if (path.empty())
        fail(FileError::Kind::CannotCreate, ENOENT);

    struct stat info
    {
    };
    // A trailing slash names a folder, which is never made into a file.
    if (path.ends_with('/'))
        fail(FileError::Kind::CannotCreate, stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? EISDIR : ENOTDIR);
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
    // Only a file that is not there is new: a file that cannot be looked at is no reason to replace it as one.
    m_existed = m_calls.lstat(m_path.c_str(), &info) == 0;
    if (!m_existed && errno != ENOENT)
        fail(FileError::Kind::CannotCreate, errno);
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
        // What saves of this file that were ended midway left goes first.
        removeLeftovers(folder, temporaryPrefixFor(nameOf(m_path), longestNameIn(folder)));
        // Readable by this user alone until it has the target's owner, group and mode.
        m_fd = m_calls.openNameless(folder.c_str(), m_existed ? 0600 : 0666);
        if (m_fd >= 0) {
            flock(m_fd, LOCK_EX | LOCK_NB); // other saves leave it alone once it has a name
            m_way = Way::Nameless;
            return;
        }
        m_fd = createTemporaryBeside(m_path, m_existed ? 0600 : 0666, m_temporary);
        if (m_fd >= 0) {
            m_way = Way::Named;
            return;
        }
        m_temporary.clear();
        if (!isLastingRefusal(errno))
            fail(FileError::Kind::CannotCreate, errno);
    }
    // No file can be made beside it (a folder the user may not write, no inode left): the bytes are held
    // elsewhere until commit() writes them in place, where the user may write.
    if (!m_existed && faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        fail(FileError::Kind::CannotCreate, errno);
    m_fd = holdingFile(folder);
    if (m_fd < 0)
        fail(FileError::Kind::CannotCreate, errno);
    m_way = Way::InPlace;
}

// Makes room in the file ahead of its writes, a few mebibytes at a time, up to where it is told more bytes will
// come; where it stops (a full disk, a file system that cannot), the writes make their own room as they always do.
// Room beyond the file's end does not change its size.
class SafeFileWriter::RoomMaker : public BackgroundFallocate
{
public:
    RoomMaker(int fd, std::uint64_t from) : BackgroundFallocate(fd, FALLOC_FL_KEEP_SIZE, from, kStep) {}

private:
    static constexpr std::uint64_t kStep = std::uint64_t(8) << 20;
};

SafeFileWriter::~SafeFileWriter()
{
    discard();
}

void SafeFileWriter::expect(std::uint64_t more)
{
    // Only in a new file of ours, through the system's own calls (a stand-in for them sees every change).
    if (m_fd < 0 || m_way == Way::InPlace || &m_calls != &FileSystemCalls::system())
        return;
    try {
        if (!m_roomMaker)
            m_roomMaker = std::make_unique<RoomMaker>(m_fd, m_size);
        m_roomMaker->upTo(m_size + more);
    } catch (const std::exception &) {
        // No thread to spare: the writes make their own room.
    }
}

void SafeFileWriter::discard() noexcept
{
    m_roomMaker.reset();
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

bool SafeFileWriter::writeCopyOf(int descriptor, std::uint64_t size)
{
    off_t offset = 0;
    while (static_cast<std::uint64_t>(offset) < size) {
        const auto some = static_cast<std::size_t>(std::min<std::uint64_t>(size - offset, std::size_t(1) << 30));
        const ssize_t copied = m_calls.copyFileRange(descriptor, &offset, m_fd, some);
        if (copied < 0 && errno == EINTR)
            continue;
        // The system copies nothing between these files: they go through the program instead.
        const bool unable = copied == 0 || (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                                                           errno == EOPNOTSUPP || errno == EBADF));
        if (unable && offset == 0)
            return false;
        if (copied <= 0)
            fail(FileError::Kind::WriteFailed, copied == 0 ? EIO : errno);
        m_size += static_cast<std::size_t>(copied);
    }
    return true;
}

void SafeFileWriter::startOver()
{
    m_roomMaker.reset(); // the room it made goes with the bytes
    if (m_fd < 0 || m_calls.ftruncate(m_fd, 0) != 0 || lseek(m_fd, 0, SEEK_SET) != 0)
        fail(FileError::Kind::WriteFailed, m_fd < 0 ? EBADF : errno);
    m_size = 0;
}

void SafeFileWriter::commit()
{
    if (m_fd < 0)
        fail(FileError::Kind::WriteFailed, EBADF);
    // Room made beyond what was written goes again: a truncation to the same size lets go of it on most file
    // systems, and where it does not, punching it out does.
    if (m_roomMaker) {
        const std::uint64_t made = m_roomMaker->stop();
        m_roomMaker.reset();
        if (made > m_size && ftruncate(m_fd, static_cast<off_t>(m_size)) != 0)
            fail(FileError::Kind::WriteFailed, errno);
        if (made > m_size &&
            fallocate(m_fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(m_size),
                      static_cast<off_t>(made - m_size)) != 0 &&
            errno != EOPNOTSUPP)
            fail(FileError::Kind::WriteFailed, errno);
    }
    const SaveSignalsHeld held;
    try {
        commitByWay();
    } catch (...) {
        // Before a signal that came meanwhile ends the program.
        discard();
        throw;
    }
    discard();
}

void SafeFileWriter::commitByWay()
{
    if (m_way != Way::InPlace && prepareReplacement()) {
        if (m_calls.fsync(m_fd) != 0)
            fail(FileError::Kind::WriteFailed, errno);
        if (putInPlace()) {
            discard();
            syncFolder();
            return;
        }
    }
    writeInPlace();
}

bool SafeFileWriter::prepareReplacement()
{
    if (m_existed) {
        // Root gives the new file the owner and group of the one it replaces; another user, where allowed, the
        // group. A file that would change hands or groups is written in place instead, so that neither its owner
        // nor its group loses what they had.
        if (fchown(m_fd, m_owner, m_group) != 0) {
            [[maybe_unused]] const int groupKept = fchown(m_fd, static_cast<uid_t>(-1), m_group);
        }
        struct stat info
        {
        };
        if (fstat(m_fd, &info) != 0)
            fail(FileError::Kind::WriteFailed, errno);
        if (info.st_uid != m_owner || info.st_gid != m_group)
            return false;
        if (!copyAttributes(m_calls, m_path, m_fd))
            fail(FileError::Kind::WriteFailed, errno);
        // After the owner: a change of owner clears the set-user and set-group bits.
        if (m_calls.fchmod(m_fd, static_cast<mode_t>(m_mode)) != 0)
            fail(FileError::Kind::WriteFailed, errno);
        // The system may refuse this user a bit (the set-group bit outside the file's group).
        return fstat(m_fd, &info) == 0 && (info.st_mode & 07777) == m_mode;
    }
    // A new file gets the mode any new file gets; a nameless one is not narrowed by the mask on every system.
    const std::optional<mode_t> mask = creationMask();
    if (m_way == Way::Nameless && mask && !hasAccessAcl(m_fd) && m_calls.fchmod(m_fd, 0666 & ~*mask) != 0)
        fail(FileError::Kind::WriteFailed, errno);
    return true;
}

// True when the new file took the target's place; false when the folder refused it the name for good and the
// bytes are to be written in place instead. Throws on any other failure, the old file left as it was.
bool SafeFileWriter::putInPlace()
{
    if (m_way == Way::Nameless)
        return linkNamelessInPlace();
    if (!m_keepExisting)
        return renameInPlace(m_temporary);
    // The check in the constructor may be old news by now: the kernel refuses the rename when a file has
    // appeared since. Where the file system cannot do that, a hard link refuses as well.
    int renamed = 0;
    do
        renamed = m_calls.renameNoReplace(m_temporary.c_str(), m_path.c_str());
    while (renamed != 0 && errno == EINTR);
    if (renamed == 0) {
        m_temporary.clear();
        return true;
    }
    if (errno == EEXIST)
        fail(FileError::Kind::Exists, errno);
    if (errno != EINVAL && errno != ENOSYS) {
        if (mayWriteInPlaceAfterRefusedName(errno))
            return false;
        fail(FileError::Kind::WriteFailed, errno);
    }
    int linked = 0;
    do
        linked = m_calls.link(m_temporary.c_str(), m_path.c_str());
    while (linked != 0 && errno == EINTR);
    if (linked != 0) {
        if (errno == EEXIST)
            fail(FileError::Kind::Exists, errno);
        if (mayWriteInPlaceAfterRefusedName(errno))
            return false;
        fail(FileError::Kind::WriteFailed, errno);
    }
    return true; // the temporary name goes with discard()
}

bool SafeFileWriter::linkNamelessInPlace()
{
    // Where no file is at the path, the file gets its name at once; a link never replaces a file, so a file
    // kept is kept also when it appeared meanwhile.
    if (m_keepExisting || !m_existed) {
        int linked = 0;
        do
            linked = m_calls.linkNameless(m_fd, m_path.c_str());
        while (linked != 0 && errno == EINTR);
        if (linked == 0)
            return true;
        if (errno == EEXIST && m_keepExisting)
            fail(FileError::Kind::Exists, errno);
        if (errno != EEXIST) {
            if (mayWriteInPlaceAfterRefusedName(errno))
                return false;
            fail(FileError::Kind::WriteFailed, errno);
        }
    }
    // A file is there: the new one gets a temporary name beside it, then takes its place.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = temporaryNameBeside(m_path);
        if (m_calls.linkNameless(m_fd, temporary.c_str()) == 0)
            return renameInPlace(temporary);
        if (errno == EEXIST || errno == EINTR)
            continue;
        if (mayWriteInPlaceAfterRefusedName(errno))
            return false;
        fail(FileError::Kind::WriteFailed, errno);
    }
    fail(FileError::Kind::WriteFailed, EEXIST);
}

bool SafeFileWriter::renameInPlace(const std::string &from)
{
    int renamed = 0;
    do
        renamed = m_calls.rename(from.c_str(), m_path.c_str());
    while (renamed != 0 && errno == EINTR);
    if (renamed == 0) {
        if (from == m_temporary)
            m_temporary.clear();
        return true;
    }
    const int error = errno;
    if (from != m_temporary)
        unlink(from.c_str());
    if (mayWriteInPlaceAfterRefusedName(error))
        return false;
    fail(FileError::Kind::WriteFailed, error);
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
    const auto failCreated = [&](int error) {
        if (created)
            unlink(m_path.c_str());
        fail(FileError::Kind::WriteFailed, error);
    };
    // Another save of the file written over in place finishes first; the file is looked at once it is done.
    if (!lockForWriting(m_calls, target.get()))
        failCreated(errno);
    struct stat info
    {
    };
    struct statfs system
    {
    };
    if (fstat(target.get(), &info) != 0 || !S_ISREG(info.st_mode) || fstatfs(target.get(), &system) != 0 ||
        isKernelFileSystem(system))
        fail(FileError::Kind::CannotCreate, EINVAL);

    const off_t oldSize = info.st_size;
    const auto newSize = static_cast<off_t>(m_size);
    // Room reserved and not used is given back, whatever the failure.
    const auto giveBackRoom = [&] { [[maybe_unused]] const int shrunk = ::ftruncate(target.get(), oldSize); };
    if (!reserveRoom(m_calls, target.get(), oldSize, newSize)) {
        const int error = errno;
        giveBackRoom();
        failCreated(error);
    }
    // The old bytes are kept aside, to be put back should a write over them fail, and for the user should the
    // program be ended meanwhile.
    std::optional<KeptCopy> old;
    if (oldSize > 0) {
        old.emplace(m_calls, m_path);
        const Descriptor reading(open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (reading.get() < 0 || !old->take(reading.get(), static_cast<std::size_t>(oldSize))) {
            const int error = errno;
            giveBackRoom();
            fail(FileError::Kind::WriteFailed, error);
        }
    }
    const auto putBack = [&](int error) {
        if (created)
            failCreated(error);
        // As far as the disk lets it; the failure is reported either way, with where the old bytes are kept
        // when they could not be put back.
        if (copyBytes(m_calls, old ? old->get() : -1, target.get(), static_cast<std::size_t>(oldSize)) &&
            m_calls.ftruncate(target.get(), oldSize) == 0 && m_calls.fsync(target.get()) == 0)
            fail(FileError::Kind::WriteFailed, error);
        giveBackRoom();
        fail(FileError::Kind::WriteFailed, error, old ? old->keep() : std::string());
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
