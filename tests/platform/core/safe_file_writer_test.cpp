// A save is whole or not at all: a failure of any system call at any step of it leaves the old file byte for
// byte, with its names, its attributes and its ACL, and no other file behind; a save that is reported done has
// put the whole new text in place.

#include "file_access.h"
#include "temporary_folder.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

using platform::FileError;
using platform::SafeFileWriter;
using testing_support::namesIn;
using testing_support::readBytes;
using testing_support::writeBytes;

// The system's calls, except that the `failAt`-th call of the kind `failing` fails with EIO, and every call of
// the kind `refused` fails with `refusal`, as a folder refuses a name or a file system lacks a call.
class FailingCalls final : public platform::FileSystemCalls
{
public:
    FailingCalls(std::string failing, int failAt, std::string refused, int refusal)
        : m_failing(std::move(failing)), m_failAt(failAt), m_refused(std::move(refused)), m_refusal(refusal)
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
        if (fails("posixFallocate"))
            return errno;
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

private:
    bool fails(const std::string &kind)
    {
        if (kind == m_refused) {
            errno = m_refusal;
            return true;
        }
        if (kind != m_failing || ++m_calls != m_failAt)
            return false;
        m_failed = true;
        errno = EIO;
        return true;
    }

    std::string m_failing;
    int m_failAt;
    std::string m_refused;
    int m_refusal;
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

struct FaultCase
{
    const char *name;
    Target target;
    std::string refused; // a call that always fails, or empty
    int refusal = 0;     // with this error
};

const std::vector<std::string> kCalls = {"openNameless",    "write",          "pwrite",      "fsync",  "ftruncate",
                                         "fallocate",       "posixFallocate", "fsetxattr",   "fchmod", "rename",
                                         "renameNoReplace", "link",           "linkNameless"};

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

class Faults : public testing::TestWithParam<FaultCase>
{
protected:
    // Makes each system call of the save fail in turn, at its first, second, ... call.
    void tryEveryFault();

    void SetUp() override { ASSERT_TRUE(m_folder.valid()); }

    std::string target() const { return m_folder / "target"; }

    void makeOldFile()
    {
        if (GetParam().target == Target::New)
            return;
        writeBytes(target(), m_old);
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
        expectKept();
    }

    void expectNew()
    {
        EXPECT_EQ(readBytes(target()), m_new);
        if (GetParam().target == Target::New) {
            EXPECT_EQ(namesIn(m_folder.path()), std::vector<std::string>{"target"});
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
    const std::string m_new = std::string(200000, 'n') + "end of the new text";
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
    testing::Values(FaultCase{"ReplacedBesideIt", Target::Replaced, "", 0}, FaultCase{"NewFile", Target::New, "", 0},
                    FaultCase{"HardLinkedInPlace", Target::HardLinked, "", 0},
                    // A file system without nameless files: a named temporary file.
                    FaultCase{"ReplacedByANamedFile", Target::Replaced, "openNameless", EOPNOTSUPP},
                    FaultCase{"NewNamedFile", Target::New, "openNameless", EOPNOTSUPP},
                    // The folder refuses the new file the old one's name, as a sticky
                    // folder does to another user's file: written in place.
                    FaultCase{"RenameRefusedInPlace", Target::Replaced, "rename", EPERM},
                    FaultCase{"NewFileNameRefused", Target::New, "linkNameless", EPERM},
                    // A file system that cannot reserve room without growing the file.
                    FaultCase{"InPlaceWithoutReserving", Target::HardLinked, "fallocate", EOPNOTSUPP}),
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

} // namespace
