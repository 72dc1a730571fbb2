// A save is whole or not at all: a failure of any system call at any step of it leaves the old file byte for
// byte, with its names, its attributes and its ACL, and no other file behind; a save that is reported done has
// put the whole new text in place.

#include "platform/core/file_access.h"
#include "platform/core/safe_file_writer.h"
#include "platform/core/save_signals.h"
#include "tests/support/temporary_folder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using platform::FileError;
using platform::SafeFileWriter;
using testing_support::namesIn;
using testing_support::readBytes;
using testing_support::writeBytes;

// The system's calls, except that the `failAt`-th call of the kind `failing` fails with `error` (and, where the
// fault `persists`, every later one too), and every call of the kind `refused` fails with `refusal`, as a folder
// refuses a name or a file system lacks a call.
class FailingCalls : public platform::FileSystemCalls
{
public:
    FailingCalls(std::string failing, int failAt, std::string refused, int refusal, int error = EIO,
                 bool persists = false)
        : m_failing(std::move(failing)), m_failAt(failAt), m_refused(std::move(refused)), m_refusal(refusal),
          m_error(error), m_persists(persists)
    {
    }

    bool failed() const { return m_failed; }
    // Whether the call that failed was the sync of a folder, which comes after the new file took its place.
    bool failedOnFolder() const { return m_failedOnFolder; }

    int openNameless(const char *folder, mode_t mode) override
    {
        return fails("openNameless") ? -1 : FileSystemCalls::openNameless(folder, mode);
    }
    ssize_t write(int fd, const void *bytes, std::size_t size) override
    {
        return fails("write") ? -1 : FileSystemCalls::write(fd, bytes, size);
    }
    ssize_t pwrite(int fd, const void *bytes, std::size_t size, off_t offset) override
    {
        return fails("pwrite") ? -1 : FileSystemCalls::pwrite(fd, bytes, size, offset);
    }
    int fsync(int fd) override
    {
        struct stat info
        {
        };
        const bool folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
        if (!fails("fsync"))
            return FileSystemCalls::fsync(fd);
        m_failedOnFolder = folder;
        return -1;
    }
    int ftruncate(int fd, off_t size) override
    {
        return fails("ftruncate") ? -1 : FileSystemCalls::ftruncate(fd, size);
    }
    int fallocate(int fd, int mode, off_t offset, off_t length) override
    {
        return fails("fallocate") ? -1 : FileSystemCalls::fallocate(fd, mode, offset, length);
    }
    int posixFallocate(int fd, off_t offset, off_t length) override
    {
        if (fails("posixFallocate")) {
            // As a full disk stops it: the file has grown part of the way.
            const int error = errno;
            FileSystemCalls::posixFallocate(fd, offset, length / 2 + 1);
            return error;
        }
        return FileSystemCalls::posixFallocate(fd, offset, length);
    }
    int fsetxattr(int fd, const char *name, const void *value, std::size_t size) override
    {
        return fails("fsetxattr") ? -1 : FileSystemCalls::fsetxattr(fd, name, value, size);
    }
    int fchmod(int fd, mode_t mode) override { return fails("fchmod") ? -1 : FileSystemCalls::fchmod(fd, mode); }
    int rename(const char *from, const char *to) override
    {
        return fails("rename") ? -1 : FileSystemCalls::rename(from, to);
    }
    int renameNoReplace(const char *from, const char *to) override
    {
        return fails("renameNoReplace") ? -1 : FileSystemCalls::renameNoReplace(from, to);
    }
    int link(const char *from, const char *to) override { return fails("link") ? -1 : FileSystemCalls::link(from, to); }
    int linkNameless(int fd, const char *to) override
    {
        return fails("linkNameless") ? -1 : FileSystemCalls::linkNameless(fd, to);
    }
    int lstat(const char *path, struct stat *info) override
    {
        return fails("lstat") ? -1 : FileSystemCalls::lstat(path, info);
    }
    int flock(int fd, int operation) override { return fails("flock") ? -1 : FileSystemCalls::flock(fd, operation); }

private:
    bool fails(const std::string &kind)
    {
        if (kind == m_refused) {
            errno = m_refusal;
            return true;
        }
        if (kind != m_failing)
            return false;
        ++m_calls;
        if (m_calls != m_failAt && !(m_persists && m_calls > m_failAt))
            return false;
        m_failed = true;
        errno = m_error;
        return true;
    }

    std::string m_failing;
    int m_failAt;
    std::string m_refused;
    int m_refusal;
    int m_error;
    bool m_persists;
    int m_calls = 0;
    bool m_failed = false;
    bool m_failedOnFolder = false;
};

// How the target is found.
enum class Target
{
    Replaced,   // a file with one name, replaced by a new one
    HardLinked, // a file with a second name, written in place
    New,        // no file yet
};

// The new text's length beside the old one's: a shorter one shows a file written over and not cut, a longer one a
// file not cut back after a failure.
enum class NewText
{
    Shorter,
    Equal,
    Longer,
};

struct FaultCase
{
    const char *name;
    Target target;
    std::string refused; // a call that always fails, or empty
    int refusal = 0;     // with this error
    NewText newText = NewText::Shorter;
};

const std::vector<std::string> kCalls = {"openNameless",    "write",          "pwrite",       "fsync",  "ftruncate",
                                         "fallocate",       "posixFallocate", "fsetxattr",    "fchmod", "rename",
                                         "renameNoReplace", "link",           "linkNameless", "lstat",  "flock"};

// The only call whose failure a save may get over: the nameless file is one way of several to a file beside it.
bool mayGetOver(const std::string &call)
{
    return call == "openNameless";
}

// The file-mode creation mask the tests run with, which every new file's mode shows.
constexpr mode_t kMask = 027;

// An ACL that gives the user 65533 read access besides the owner's, group's and others' bits of mode 0640.
std::string aclGivingReadTo65533()
{
    struct Entry
    {
        std::uint16_t tag;
        std::uint16_t permissions;
        std::uint32_t id;
    };
    const Entry entries[] = {
        {0x01, 6, 0xFFFFFFFF}, {0x02, 4, 65533}, {0x04, 4, 0xFFFFFFFF}, {0x10, 4, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF}};
    std::string value(4 + sizeof entries, '\0');
    const std::uint32_t version = 2;
    std::memcpy(value.data(), &version, 4);
    std::memcpy(value.data() + 4, entries, sizeof entries);
    return value;
}

std::string attribute(const std::string &path, const char *name)
{
    std::string value(4096, '\0');
    const ssize_t size = getxattr(path.c_str(), name, value.data(), value.size());
    return size < 0 ? std::string("<none>") : value.substr(0, static_cast<std::size_t>(size));
}

std::string aclOf(const std::string &path)
{
    return attribute(path, "system.posix_acl_access");
}

struct stat statOf(const std::string &path)
{
    struct stat info
    {
    };
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info;
}

// Sets the creation mask for a test and gives the old one back after it.
class CreationMask
{
public:
    explicit CreationMask(mode_t mask) : m_before(umask(mask)) {}
    ~CreationMask() { umask(m_before); }
    CreationMask(const CreationMask &) = delete;
    CreationMask &operator=(const CreationMask &) = delete;

private:
    mode_t m_before;
};

class Faults : public testing::TestWithParam<FaultCase>
{
protected:
    // Makes each system call of the save fail in turn, at its first, second, ... call.
    void tryEveryFault();

    void SetUp() override
    {
        ASSERT_TRUE(m_folder.valid());
        if (GetParam().newText == NewText::Equal)
            m_new = std::string(m_old.size() - 19, 'n') + "end of the new text";
        if (GetParam().newText == NewText::Longer)
            m_new = std::string(500000, 'n') + "end of the new text";
    }

    std::string target() const { return m_folder / "target"; }

    void makeOldFile()
    {
        if (GetParam().target == Target::New)
            return;
        writeBytes(target(), m_old);
        m_oldBlocks = statOf(target()).st_blocks;
        ASSERT_EQ(chmod(target().c_str(), 0640), 0);
        ASSERT_EQ(setxattr(target().c_str(), "user.note", "kept", 4, 0), 0);
        const std::string acl = aclGivingReadTo65533();
        ASSERT_EQ(setxattr(target().c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
        if (GetParam().target == Target::HardLinked) {
            ASSERT_EQ(link(target().c_str(), (m_folder / "second").c_str()), 0);
        }
    }

    // The file as it was before the save.
    void expectOld()
    {
        if (GetParam().target == Target::New) {
            EXPECT_EQ(namesIn(m_folder.path()), std::vector<std::string>{});
            return;
        }
        EXPECT_EQ(readBytes(target()), m_old);
        // Room reserved for the new text is given back.
        EXPECT_LE(statOf(target()).st_blocks, m_oldBlocks);
        expectKept();
    }

    void expectNew()
    {
        EXPECT_EQ(readBytes(target()), m_new);
        if (GetParam().target == Target::New) {
            EXPECT_EQ(namesIn(m_folder.path()), std::vector<std::string>{"target"});
            EXPECT_EQ(statOf(target()).st_mode & 07777, 0666 & ~kMask);
            return;
        }
        expectKept();
    }

    // The old file's names, mode, attribute and ACL.
    void expectKept()
    {
        struct stat info
        {
        };
        ASSERT_EQ(stat(target().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_EQ(attribute(target(), "user.note"), "kept");
        EXPECT_EQ(attribute(target(), "system.posix_acl_access"), aclGivingReadTo65533());
        if (GetParam().target == Target::HardLinked) {
            EXPECT_EQ(info.st_nlink, 2u);
            EXPECT_EQ(readBytes(m_folder / "second"), readBytes(target()));
            EXPECT_EQ(namesIn(m_folder.path()), (std::vector<std::string>{"second", "target"}));
        } else {
            EXPECT_EQ(namesIn(m_folder.path()), std::vector<std::string>{"target"});
        }
    }

    testing_support::TemporaryFolder m_folder;
    // The new text is shorter than the old, so that a file written over and not cut shows.
    const std::string m_old = std::string(300000, 'o') + "end of the old text";
    std::string m_new = std::string(200000, 'n') + "end of the new text";
    blkcnt_t m_oldBlocks = 0;
    CreationMask m_mask{kMask};
};

void Faults::tryEveryFault()
{
    for (const std::string &call : kCalls) {
        if (call == GetParam().refused)
            continue;
        // The first call of the kind fails, then the second, and so on, until a save makes no more such calls.
        for (int failAt = 1;; ++failAt) {
            SCOPED_TRACE(call + " #" + std::to_string(failAt));
            for (const std::string &name : namesIn(m_folder.path()))
                unlink((m_folder / name).c_str());
            makeOldFile();
            FailingCalls calls(call, failAt, GetParam().refused, GetParam().refusal);
            bool done = false;
            try {
                SafeFileWriter writer(target(), SafeFileWriter::Existing::Replace, calls);
                writer.write(m_new.substr(0, 100000));
                writer.write(m_new.substr(100000));
                writer.commit();
                done = true;
            } catch (const FileError &error) {
                EXPECT_TRUE(calls.failed()) << error.what();
            }
            // A failing disk fails the save, which never goes on another way as if nothing had happened.
            if (done && calls.failed()) {
                EXPECT_TRUE(mayGetOver(call)) << "reported done despite the failure";
            }
            if (done || calls.failedOnFolder())
                expectNew();
            else
                expectOld();
            if (!calls.failed())
                break;
        }
    }
}

TEST_P(Faults, LeaveTheOldFileWholeOrPutTheNewOneWhole)
{
    tryEveryFault();
}

// The same for a user who may not do all that root may (give a file its owner back, write a read-only file).
TEST_P(Faults, LeaveTheOldFileWholeOrPutTheNewOneWholeForAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "run as that other user already";
    ASSERT_EQ(chown(m_folder.path().c_str(), 65534, 65534), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            _exit(3);
        tryEveryFault();
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user's run failed, as shown above";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Faults,
    testing::Values(
        FaultCase{"ReplacedBesideIt", Target::Replaced, "", 0}, FaultCase{"NewFile", Target::New, "", 0},
        FaultCase{"HardLinkedInPlace", Target::HardLinked, "", 0},
        // A file system without nameless files: a named temporary file.
        FaultCase{"ReplacedByANamedFile", Target::Replaced, "openNameless", EOPNOTSUPP},
        FaultCase{"NewNamedFile", Target::New, "openNameless", EOPNOTSUPP},
        // The folder refuses the new file the old one's name, as a sticky
        // folder does to another user's file: written in place.
        FaultCase{"RenameRefusedInPlace", Target::Replaced, "rename", EPERM},
        FaultCase{"NewFileNameRefused", Target::New, "linkNameless", EPERM},
        // A file system that cannot reserve room without growing the file.
        FaultCase{"InPlaceWithoutReserving", Target::HardLinked, "fallocate", EOPNOTSUPP},
        // Texts as long as the old one, or longer, written in place: cut back to the old one's length
        // after a failure, and the room reserved for them given back.
        FaultCase{"HardLinkedInPlaceEqual", Target::HardLinked, "", 0, NewText::Equal},
        FaultCase{"HardLinkedInPlaceLonger", Target::HardLinked, "", 0, NewText::Longer},
        FaultCase{"InPlaceWithoutReservingEqual", Target::HardLinked, "fallocate", EOPNOTSUPP, NewText::Equal},
        FaultCase{"InPlaceWithoutReservingLonger", Target::HardLinked, "fallocate", EOPNOTSUPP, NewText::Longer},
        FaultCase{"RenameRefusedInPlaceLonger", Target::Replaced, "rename", EXDEV, NewText::Longer},
        FaultCase{"ReplacedByANamedFileLonger", Target::Replaced, "openNameless", EOPNOTSUPP, NewText::Longer}),
    [](const testing::TestParamInfo<FaultCase> &row) { return std::string(row.param.name); });

// A file system of a few inodes, all taken, or also full: no file can be made beside the target, whose old text
// is replaced in place where there is room, and kept where there is none.
class SmallFileSystem : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.valid());
        if (geteuid() != 0)
            GTEST_SKIP() << "only root may mount a file system";
    }
    void TearDown() override
    {
        if (m_mounted)
            umount2(m_folder.path().c_str(), MNT_DETACH);
    }

    // Mounts it on the test's folder with an old file in it, then takes every inode left.
    void mountWithOldFile(const char *options)
    {
        ASSERT_EQ(mount("vessik-test", m_folder.path().c_str(), "tmpfs", 0, options), 0) << std::strerror(errno);
        m_mounted = true;
        writeBytes(target(), m_old);
        for (int i = 0; i < 10; ++i)
            writeBytes(m_folder / ("filler" + std::to_string(i)), "");
        ASSERT_EQ(open((m_folder / "one more").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600), -1);
        ASSERT_EQ(errno, ENOSPC);
    }

    std::string target() const { return m_folder / "target"; }

    testing_support::TemporaryFolder m_folder;
    bool m_mounted = false;
    const std::string m_old = std::string(100000, 'o');
};

TEST_F(SmallFileSystem, WithoutInodesTheFileIsReplacedInPlace)
{
    mountWithOldFile("nr_inodes=4,size=4m");
    const std::string text = std::string(300000, 'n') + "end";
    platform::writeFileSafely(target(), text);
    EXPECT_EQ(readBytes(target()), text);
}

// --- The ways a save takes, and what each keeps.

std::string nameOfKeptCopy(const std::string &path)
{
    return path.substr(path.rfind('/') + 1);
}

// Whether the file at `path` is still the file `before` was taken of, written in place, rather than a new file.
bool sameFile(const struct stat &before, const std::string &path)
{
    const struct stat after = statOf(path);
    return after.st_dev == before.st_dev && after.st_ino == before.st_ino;
}

class Saves : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.valid()); }
    std::string path(const std::string &name) const { return m_folder / name; }

    // Saves `text` at `target` through `calls`; the error's text, "" when done.
    std::string save(const std::string &target, const std::string &text,
                     platform::FileSystemCalls &calls = platform::FileSystemCalls::system(),
                     SafeFileWriter::Existing existing = SafeFileWriter::Existing::Replace)
    {
        try {
            SafeFileWriter writer(target, existing, calls);
            writer.write(text);
            writer.commit();
        } catch (const FileError &error) {
            return error.what();
        }
        return {};
    }

    testing_support::TemporaryFolder m_folder;
    CreationMask m_mask{kMask};
};

// What a failure of the rename that puts the new file in place leads to: only a refusal that no retry mends
// writes the file in place; an interrupted rename is made again; any other failure leaves the old file.
struct RenameCase
{
    const char *name;
    int error;
    const char *outcome; // "replaced", "in place" or the error's text
};

class RenameFailures : public Saves, public testing::WithParamInterface<RenameCase>
{
};

TEST_P(RenameFailures, OnlyALastingRefusalWritesInPlace)
{
    writeBytes(path("target"), "old text");
    const struct stat before = statOf(path("target"));
    FailingCalls calls("rename", 1, "", 0, GetParam().error);
    const std::string error = save(path("target"), "new text", calls);
    const std::string outcome = GetParam().outcome;
    if (outcome == "replaced" || outcome == "in place") {
        EXPECT_EQ(error, "");
        EXPECT_EQ(readBytes(path("target")), "new text");
        EXPECT_EQ(sameFile(before, path("target")), outcome == "in place");
    } else {
        EXPECT_EQ(error, outcome);
        EXPECT_EQ(readBytes(path("target")), "old text");
    }
    EXPECT_EQ(namesIn(m_folder.path()), std::vector<std::string>{"target"});
}

INSTANTIATE_TEST_SUITE_P(Table, RenameFailures,
                         testing::Values(RenameCase{"Interrupted", EINTR, "replaced"},
                                         RenameCase{"FailingDisk", EIO, "write error: Input/output error"},
                                         RenameCase{"FullDisk", ENOSPC, "write error: No space left on device"},
                                         RenameCase{"StickyFolder", EPERM, "in place"},
                                         RenameCase{"NoRight", EACCES, "in place"},
                                         RenameCase{"MountedOnItsOwn", EXDEV, "in place"},
                                         RenameCase{"NoRenaming", ENOSYS, "in place"}),
                         [](const testing::TestParamInfo<RenameCase> &row) { return std::string(row.param.name); });

TEST_F(Saves, AFileThatCannotBeLookedAtIsNotReplacedAsANewOne)
{
    writeBytes(path("target"), "old text");
    ASSERT_EQ(chmod(path("target").c_str(), 0640), 0);
    FailingCalls calls("lstat", 1, "", 0, EIO);
    EXPECT_EQ(save(path("target"), "new text", calls), "cannot create file: Input/output error");
    EXPECT_EQ(readBytes(path("target")), "old text");
    EXPECT_EQ(statOf(path("target")).st_mode & 07777, 0640u);
}

// Paths lead where the system takes them, `..` after a link to the link's target's folder; a trailing slash names
// a folder, and no file is made of it.
struct PathCase
{
    const char *name;
    const char *given;
    const char *written; // where the file lands, or "" for none
    const char *error = "";
};

class Paths : public Saves, public testing::WithParamInterface<PathCase>
{
};

TEST_P(Paths, LeadWhereTheSystemTakesThem)
{
    ASSERT_EQ(mkdir(path("a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("a/b").c_str(), 0755), 0);
    ASSERT_EQ(symlink("a/b", path("link").c_str()), 0);
    writeBytes(path("file"), "file");
    EXPECT_EQ(save(path(GetParam().given), "text"), GetParam().error);
    if (*GetParam().written != 0) {
        EXPECT_EQ(readBytes(path(GetParam().written)), "text");
    }
    EXPECT_EQ(namesIn(path("a/b")), std::vector<std::string>{});
    const std::string written = GetParam().written;
    std::vector<std::string> names{"a", "file", "link"};
    if (written.find('/') == std::string::npos && !written.empty() && written != "file")
        names.push_back(written);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(namesIn(m_folder.path()), names);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Paths,
    testing::Values(PathCase{"UpFromAFolder", "a/b/../../out", "out"}, PathCase{"UpFromALink", "link/../out", "a/out"},
                    PathCase{"DotsBetween", "a/./b/.././out", "a/out"},
                    PathCase{"SlashAfterAMissingFolder", "newdir/", "", "cannot create file: Not a directory"},
                    PathCase{"SlashAfterAFile", "file/", "", "cannot create file: Not a directory"},
                    PathCase{"SlashAfterAFolder", "a/", "", "cannot create file: Is a directory"}),
    [](const testing::TestParamInfo<PathCase> &row) { return std::string(row.param.name); });

// A folder's default ACL, which a new file takes, does not stay on a file that replaces one without an ACL: a 0640
// file stays unreadable to the ACL's user.
class FolderAcl : public Saves, public testing::WithParamInterface<const char *>
{
};

TEST_P(FolderAcl, StaysOffAReplacedFileThatHadNone)
{
    writeBytes(path("target"), "old text");
    ASSERT_EQ(chmod(path("target").c_str(), 0640), 0);
    const std::string acl = aclGivingReadTo65533();
    ASSERT_EQ(setxattr(m_folder.path().c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0), 0);
    FailingCalls calls("", 0, GetParam(), EOPNOTSUPP);
    EXPECT_EQ(save(path("target"), "new text", calls), "");
    EXPECT_EQ(readBytes(path("target")), "new text");
    EXPECT_EQ(aclOf(path("target")), "<none>");
    EXPECT_EQ(statOf(path("target")).st_mode & 07777, 0640u);
    // A new file takes it, as any new file there does.
    EXPECT_EQ(save(path("new"), "new file", calls), "");
    EXPECT_EQ(aclOf(path("new")), acl);
}

INSTANTIATE_TEST_SUITE_P(Table, FolderAcl, testing::Values("", "openNameless"),
                         [](const testing::TestParamInfo<const char *> &row) {
                             return std::string(*row.param ? "NamedFile" : "NamelessFile");
                         });

// Kept files are kept also when one appears while the new one is written, whichever way it would be put there.
class AppearedMeanwhile : public Saves, public testing::WithParamInterface<const char *>
{
};

TEST_P(AppearedMeanwhile, IsKept)
{
    FailingCalls calls("", 0, GetParam(), EPERM);
    try {
        SafeFileWriter writer(path("target"), SafeFileWriter::Existing::Keep, calls);
        writer.write("new text");
        writeBytes(path("target"), "appeared");
        writer.commit();
        ADD_FAILURE() << "the file that appeared was replaced";
    } catch (const FileError &error) {
        EXPECT_EQ(error.kind(), FileError::Kind::Exists) << error.what();
    }
    EXPECT_EQ(readBytes(path("target")), "appeared");
    EXPECT_EQ(namesIn(m_folder.path()), std::vector<std::string>{"target"});
}

INSTANTIATE_TEST_SUITE_P(Table, AppearedMeanwhile, testing::Values("", "openNameless", "linkNameless"),
                         [](const testing::TestParamInfo<const char *> &row) {
                             const std::string refused = row.param;
                             return refused.empty()             ? std::string("Nameless")
                                    : refused == "openNameless" ? std::string("Named")
                                                                : std::string("InPlace");
                         });

// A link that another user put into a sticky folder everyone may write is not followed, as the kernel's
// protected_symlinks would not; the user's own link is.
TEST_F(Saves, AnotherUsersLinkInAStickyFolderIsNotFollowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may give links to other users";
    ASSERT_EQ(mkdir(path("shared").c_str(), 0777), 0);
    ASSERT_EQ(chmod(path("shared").c_str(), 01777), 0);
    writeBytes(path("precious"), "precious text");
    ASSERT_EQ(symlink(path("precious").c_str(), path("shared/planted").c_str()), 0);
    ASSERT_EQ(lchown(path("shared/planted").c_str(), 65534, 65534), 0);
    ASSERT_EQ(symlink(path("precious").c_str(), path("shared/own").c_str()), 0);

    EXPECT_EQ(save(path("shared/planted"), "new text"), "cannot create file: Permission denied");
    EXPECT_EQ(readBytes(path("precious")), "precious text");
    // Through a folder that is such a link too.
    ASSERT_EQ(symlink(m_folder.path().c_str(), path("shared/dir").c_str()), 0);
    ASSERT_EQ(lchown(path("shared/dir").c_str(), 65534, 65534), 0);
    EXPECT_NE(save(path("shared/dir/precious"), "new text"), "");
    EXPECT_EQ(readBytes(path("precious")), "precious text");

    EXPECT_EQ(save(path("shared/own"), "new text"), "");
    EXPECT_EQ(readBytes(path("precious")), "new text");
}

// A sticky folder such as /tmp lets no user replace another's file, which that user may still write: in place.
TEST_F(Saves, AnotherUsersWritableFileInAStickyFolderIsWrittenInPlace)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may save as another user";
    ASSERT_EQ(chmod(m_folder.path().c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("shared").c_str(), 0777), 0);
    ASSERT_EQ(chmod(path("shared").c_str(), 01777), 0);
    writeBytes(path("shared/f"), "old text");
    ASSERT_EQ(chmod(path("shared/f").c_str(), 0666), 0);
    const struct stat before = statOf(path("shared/f"));
    constexpr uid_t nobody = 65534;
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
            setresuid(nobody, nobody, nobody) != 0)
            _exit(3);
        _exit(save(path("shared/f"), "new text").empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(readBytes(path("shared/f")), "new text");
    EXPECT_TRUE(sameFile(before, path("shared/f")));
    EXPECT_EQ(namesIn(path("shared")), std::vector<std::string>{"f"});
}

// A replaced file keeps its mode exactly, whatever its bits, as well as its owner and group where root saves
// another user's file.
struct ModeCase
{
    const char *name;
    mode_t mode;
};

class KeptModes : public Saves, public testing::WithParamInterface<ModeCase>
{
};

TEST_P(KeptModes, StayExactlyAsTheyWere)
{
    writeBytes(path("target"), "old text");
    ASSERT_EQ(chmod(path("target").c_str(), GetParam().mode), 0);
    EXPECT_EQ(save(path("target"), "new text"), "");
    EXPECT_EQ(readBytes(path("target")), "new text");
    EXPECT_EQ(statOf(path("target")).st_mode & 07777, GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(Table, KeptModes,
                         testing::Values(ModeCase{"OwnerOnly", 0600}, ModeCase{"GroupWrites", 0664},
                                         ModeCase{"OthersWriteGroupDoesNot", 0606}, ModeCase{"Executable", 0755},
                                         ModeCase{"SetGroupBit", 02660}),
                         [](const testing::TestParamInfo<ModeCase> &row) { return std::string(row.param.name); });

TEST_F(Saves, RootKeepsTheOwnerAndGroupOfAnotherUsersFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may save over another user's file";
    constexpr uid_t nobody = 65534;
    writeBytes(path("target"), "old text");
    ASSERT_EQ(chown(path("target").c_str(), nobody, nobody), 0);
    EXPECT_EQ(save(path("target"), "new text"), "");
    EXPECT_EQ(readBytes(path("target")), "new text");
    EXPECT_EQ(statOf(path("target")).st_uid, nobody);
    EXPECT_EQ(statOf(path("target")).st_gid, gid_t(nobody));
}

// A name as long as the folder takes is replaced as any other, by a file beside it, not written over in place.
TEST_F(Saves, TheLongestNameIsReplacedByAFileBesideIt)
{
    // Cyrillic letters of two bytes each: a name cut for a temporary name is not cut inside one.
    std::string name;
    while (name.size() + 2 <= 255)
        name += "я";
    name += std::string(255 - name.size(), 'x');
    for (const char *refused : {"", "openNameless"}) {
        SCOPED_TRACE(*refused ? "named" : "nameless");
        writeBytes(path(name), "old text");
        const struct stat before = statOf(path(name));
        FailingCalls calls("", 0, refused, EOPNOTSUPP);
        EXPECT_EQ(save(path(name), "new text", calls), "");
        EXPECT_EQ(readBytes(path(name)), "new text");
        EXPECT_FALSE(sameFile(before, path(name)));
        EXPECT_EQ(namesIn(m_folder.path()), std::vector<std::string>{name});
    }
}

// What a killed save leaves of a file is named after it, readable by no more users than the file, and the next
// save of the file removes it; files of other names, of other saves still at work, and of other targets stay.
TEST_F(Saves, LeftoversOfAKilledSaveGoWithTheNextSave)
{
    writeBytes(path("target"), "old text");
    ASSERT_EQ(chmod(path("target").c_str(), 0640), 0);
    // Killed after the new file got its temporary name, before it took the target's.
    class KilledAtRename final : public FailingCalls
    {
    public:
        KilledAtRename() : FailingCalls("", 0, "", 0) {}
        int rename(const char *, const char *) override { _exit(9); }
    };
    const pid_t child = fork();
    if (child == 0) {
        KilledAtRename calls;
        save(path("target"), "deciphered", calls);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
    std::vector<std::string> left = namesIn(m_folder.path());
    ASSERT_EQ(left.size(), 2u);
    const std::string leftover = left.front() == "target" ? left.back() : left.front();
    EXPECT_TRUE(leftover.starts_with(".target.saving-")) << leftover;
    EXPECT_EQ(readBytes(path(leftover)), "deciphered");
    EXPECT_EQ(statOf(path(leftover)).st_mode & 0077 & ~statOf(path("target")).st_mode, 0u);

    for (const char *other : {".target.saving-notes", ".other.saving-AbC123", "target.before-save-AbC123"})
        writeBytes(path(other), "kept");
    writeBytes(path(".target.saving-InUse1"), "in use");
    const int inUse = open(path(".target.saving-InUse1").c_str(), O_RDONLY);
    ASSERT_EQ(flock(inUse, LOCK_EX), 0);
    EXPECT_EQ(save(path("target"), "new text"), "");
    close(inUse);
    EXPECT_EQ(readBytes(path("target")), "new text");
    EXPECT_EQ(namesIn(m_folder.path()),
              (std::vector<std::string>{".other.saving-AbC123", ".target.saving-InUse1", ".target.saving-notes",
                                        "target", "target.before-save-AbC123"}));
}

// A file written in place is written only under the lock that other saves of it wait for.
TEST_F(Saves, InPlaceWritesOnlyUnderTheLock)
{
    writeBytes(path("target"), "old text");
    ASSERT_EQ(link(path("target").c_str(), path("second").c_str()), 0);
    class WatchedCalls final : public FailingCalls
    {
    public:
        explicit WatchedCalls(ino_t target) : FailingCalls("", 0, "", 0), m_target(target) {}
        int flock(int fd, int operation) override
        {
            const int result = FailingCalls::flock(fd, operation);
            if (result == 0 && isTarget(fd) && (operation & LOCK_EX) != 0)
                m_lockedFd = fd;
            return result;
        }
        ssize_t pwrite(int fd, const void *bytes, std::size_t size, off_t offset) override
        {
            if (isTarget(fd)) {
                ++m_writes;
                EXPECT_EQ(fd, m_lockedFd) << "written without the lock";
            }
            return FailingCalls::pwrite(fd, bytes, size, offset);
        }
        int writes() const { return m_writes; }

    private:
        bool isTarget(int fd) const
        {
            struct stat info
            {
            };
            return fstat(fd, &info) == 0 && info.st_ino == m_target;
        }
        ino_t m_target;
        int m_lockedFd = -1;
        int m_writes = 0;
    };
    WatchedCalls calls(statOf(path("target")).st_ino);
    EXPECT_EQ(save(path("target"), "new text", calls), "");
    EXPECT_EQ(readBytes(path("second")), "new text");
    EXPECT_GT(calls.writes(), 0);
}

// Two saves of one file written in place at once: the file ends as one of the two texts, whole.
TEST_F(Saves, TwoSavesInPlaceAtOnceDoNotMix)
{
    writeBytes(path("target"), "old text");
    ASSERT_EQ(link(path("target").c_str(), path("second").c_str()), 0);
    const std::string texts[] = {std::string(3 << 20, 'a'), std::string(2 << 20, 'b') + "end"};
    for (int round = 0; round < 10; ++round) {
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            children[i] = fork();
            if (children[i] == 0)
                _exit(save(path("target"), texts[i]).empty() ? 0 : 1);
        }
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const std::string now = readBytes(path("target"));
        ASSERT_TRUE(now == texts[0] || now == texts[1]) << "round " << round << ": a mix of " << now.size() << " bytes";
    }
    EXPECT_EQ(namesIn(m_folder.path()), (std::vector<std::string>{"second", "target"}));
}

// A fault that lasts, so that the old bytes cannot be put back over the file either, leaves them whole in the copy
// that the error names.
TEST_F(Saves, AFaultThatLastsLeavesTheOldTextInTheNamedCopy)
{
    const std::string old = std::string(100000, 'o') + "old end";
    bool named = false;
    for (int failAt = 1;; ++failAt) {
        SCOPED_TRACE("pwrite #" + std::to_string(failAt));
        for (const std::string &name : namesIn(m_folder.path()))
            unlink(path(name).c_str());
        writeBytes(path("target"), old);
        ASSERT_EQ(link(path("target").c_str(), path("second").c_str()), 0);
        FailingCalls calls("pwrite", failAt, "", 0, EIO, true);
        try {
            SafeFileWriter writer(path("target"), SafeFileWriter::Existing::Replace, calls);
            writer.write(std::string(200000, 'n'));
            writer.commit();
            ASSERT_FALSE(calls.failed());
            break;
        } catch (const FileError &error) {
            if (error.keptCopy().empty()) {
                EXPECT_EQ(readBytes(path("target")), old);
                EXPECT_EQ(namesIn(m_folder.path()), (std::vector<std::string>{"second", "target"}));
                continue;
            }
            named = true;
            EXPECT_EQ(readBytes(error.keptCopy()), old);
            EXPECT_EQ(error.keptCopy(), path(nameOfKeptCopy(error.keptCopy())));
            EXPECT_TRUE(nameOfKeptCopy(error.keptCopy()).starts_with("target.before-save-"));
        }
    }
    EXPECT_TRUE(named) << "no failure left the old bytes in a named copy";
}

// An ending signal that comes while the new file is put in place ends the program only when the file is whole:
// sent to the saving thread itself (as to a command-line program), or to another thread of a program that holds
// them in all (a window program).
struct SignalCase
{
    const char *name;
    Target target;
    bool otherThread;
};

class EndingSignals : public Saves, public testing::WithParamInterface<SignalCase>
{
};

// Sends SIGTERM when the new file is about to take the target's place (or the target to be written over), and
// notes in `marker` that the program lived on after it.
class SignalledCalls final : public FailingCalls
{
public:
    SignalledCalls(std::string marker, bool otherThread)
        : FailingCalls("", 0, "", 0), m_marker(std::move(marker)), m_otherThread(otherThread)
    {
    }
    ~SignalledCalls() override
    {
        if (m_thread.joinable()) {
            m_stop = true;
            pthread_kill(m_thread.native_handle(), SIGUSR1);
            m_thread.join();
        }
    }
    SignalledCalls(const SignalledCalls &) = delete;
    SignalledCalls &operator=(const SignalledCalls &) = delete;

    void start()
    {
        if (!m_otherThread)
            return;
        std::signal(SIGUSR1, [](int) {});
        m_thread = std::thread([this] {
            while (!m_stop) {
                pause(); // woken by a signal's handler
                m_woken = true;
            }
        });
    }
    int rename(const char *from, const char *to) override
    {
        signal();
        return FailingCalls::rename(from, to);
    }
    int flock(int fd, int operation) override
    {
        signal();
        return FailingCalls::flock(fd, operation);
    }

private:
    void signal()
    {
        if (m_sent)
            return;
        m_sent = true;
        if (!m_otherThread) {
            raise(SIGTERM);
        } else {
            // Once the thread is back from pause(), the signal sent before has reached it. A thread that was not
            // in pause() yet is woken again.
            pthread_kill(m_thread.native_handle(), SIGTERM);
            for (int round = 0; !m_woken; ++round) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (round % 50 == 49)
                    pthread_kill(m_thread.native_handle(), SIGUSR1);
            }
        }
        writeBytes(m_marker, "lived on");
    }

    std::string m_marker;
    bool m_otherThread;
    bool m_sent = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_woken{false};
    std::thread m_thread;
};

TEST_P(EndingSignals, WaitUntilTheFileIsWhole)
{
    ASSERT_EQ(mkdir(path("folder").c_str(), 0755), 0);
    const std::string target = path("folder/target");
    writeBytes(target, "old text");
    if (GetParam().target == Target::HardLinked) {
        ASSERT_EQ(link(target.c_str(), path("folder/second").c_str()), 0);
    }
    const std::string text = std::string(1 << 20, 'n') + "end";
    const pid_t child = fork();
    if (child == 0) {
        if (GetParam().otherThread)
            platform::holdEndingSignalsDuringSaves();
        SignalledCalls calls(path("marker"), GetParam().otherThread);
        calls.start();
        save(target, text, calls);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    EXPECT_EQ(readBytes(path("marker")), "lived on");
    EXPECT_TRUE(readBytes(target) == text);
    EXPECT_EQ(namesIn(path("folder")), GetParam().target == Target::HardLinked
                                           ? (std::vector<std::string>{"second", "target"})
                                           : std::vector<std::string>{"target"});
}

INSTANTIATE_TEST_SUITE_P(Table, EndingSignals,
                         testing::Values(SignalCase{"ReplacedSameThread", Target::Replaced, false},
                                         SignalCase{"ReplacedOtherThread", Target::Replaced, true},
                                         SignalCase{"InPlaceSameThread", Target::HardLinked, false},
                                         SignalCase{"InPlaceOtherThread", Target::HardLinked, true}),
                         [](const testing::TestParamInfo<SignalCase> &row) { return std::string(row.param.name); });

// Another user's save keeps the file's owner, group and mode, where a new file could not: it writes the file in
// place. The saving user may write the folder and the file, but is neither the file's owner nor in its group.
struct OwnerCase
{
    const char *name;
    uid_t owner;
    gid_t group;
    mode_t mode;
};

class AnotherUsersSave : public Saves, public testing::WithParamInterface<OwnerCase>
{
};

TEST_P(AnotherUsersSave, KeepsOwnerGroupAndMode)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may give files to other users";
    constexpr uid_t nobody = 65534;
    ASSERT_EQ(chown(m_folder.path().c_str(), nobody, nobody), 0);
    writeBytes(path("target"), "old text");
    ASSERT_EQ(chown(path("target").c_str(), GetParam().owner, GetParam().group), 0);
    ASSERT_EQ(chmod(path("target").c_str(), GetParam().mode), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
            setresuid(nobody, nobody, nobody) != 0)
            _exit(3);
        _exit(save(path("target"), "new text").empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(readBytes(path("target")), "new text");
    const struct stat info = statOf(path("target"));
    EXPECT_EQ(info.st_uid, GetParam().owner);
    EXPECT_EQ(info.st_gid, GetParam().group);
    EXPECT_EQ(info.st_mode & 07777, GetParam().mode);
    EXPECT_EQ(namesIn(m_folder.path()), std::vector<std::string>{"target"});
}

INSTANTIATE_TEST_SUITE_P(Table, AnotherUsersSave,
                         testing::Values(OwnerCase{"RootsFileOfTheUsersGroup", 0, 65534, 0664},
                                         OwnerCase{"RootsSetGroupFile", 0, 65534, 02664},
                                         OwnerCase{"OwnFileOfAnotherGroup", 65534, 0, 0664},
                                         OwnerCase{"RootsFileForEveryone", 0, 0, 0666}),
                         [](const testing::TestParamInfo<OwnerCase> &row) { return std::string(row.param.name); });

TEST_F(SmallFileSystem, WithoutRoomTheOldFileStays)
{
    mountWithOldFile("nr_inodes=4,size=200k");
    try {
        platform::writeFileSafely(target(), std::string(300000, 'n'));
        ADD_FAILURE() << "written beyond the file system's size";
    } catch (const FileError &error) {
        EXPECT_EQ(error.kind(), FileError::Kind::WriteFailed);
    }
    EXPECT_EQ(readBytes(target()), m_old);
}

// Room made ahead of the writes, on a thread of its own, shows nowhere: the file holds what was written, at its
// size, and a save given up leaves nothing; on a full file system the write fails as it always did.
TEST_F(Saves, RoomMadeAheadShowsNowhere)
{
    const std::string target = path("ahead");
    std::string text;
    {
        SafeFileWriter writer(target);
        for (int piece = 0; piece < 12; ++piece) {
            writer.expect(std::size_t(3) << 20);
            const std::string bytes(std::size_t(1) << 18, static_cast<char>('a' + piece));
            writer.write(bytes);
            text += bytes;
        }
        writer.commit();
    }
    EXPECT_EQ(readBytes(target), text);
    // The room made beyond the last write (each piece told of three mebibytes to come) went again.
    const struct stat info = statOf(target);
    EXPECT_EQ(info.st_size, static_cast<off_t>(text.size()));
    EXPECT_LT(static_cast<std::uint64_t>(info.st_blocks) * 512, text.size() + (std::size_t(1) << 20));
    {
        SafeFileWriter writer(path("given up"));
        writer.write("some");
        writer.expect(std::size_t(64) << 20);
    }
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(m_folder.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"ahead"});
}

TEST_F(SmallFileSystem, WithoutRoomAheadTheWriteStillFails)
{
    mountWithOldFile("nr_inodes=4,size=200k");
    try {
        SafeFileWriter writer(target());
        writer.expect(300000);
        writer.write(std::string(300000, 'n'));
        writer.commit();
        ADD_FAILURE() << "written beyond the file system's size";
    } catch (const FileError &error) {
        EXPECT_EQ(error.kind(), FileError::Kind::WriteFailed);
    }
    EXPECT_EQ(readBytes(target()), m_old);
}

} // namespace
