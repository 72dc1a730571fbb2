// The command-line programs' inputs and outputs: a safe save that keeps an existing file when asked to, inputs
// that may be pipes, and a spool that leaves nothing behind.

#include "platform/command/background_spool.h"
#include "platform/command/byte_streams.h"
#include "platform/core/file_access.h"
#include "platform/core/safe_file_writer.h"
#include "tests/support/byte_stream_doubles.h"
#include "tests/support/environment.h"
#include "tests/support/temporary_folder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using platform::FileError;
using platform::SafeFileWriter;
using testing_support::namesIn;
using testing_support::readBytes;
using testing_support::writeBytes;

class Streams : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.valid()); }
    std::string path(const std::string &name) const { return m_folder / name; }
    testing_support::TemporaryFolder m_folder;
};

FileError::Kind failureOf(const std::string &path, SafeFileWriter::Existing existing)
{
    try {
        SafeFileWriter writer(path, existing);
        writer.write("new");
        writer.commit();
    } catch (const FileError &error) {
        return error.kind();
    }
    ADD_FAILURE() << "written: " << path;
    return FileError::Kind::ReadFailed;
}

TEST_F(Streams, KeepingRefusesAnExistingFileAndReportsWhatElseIsThere)
{
    writeBytes(path("file"), "old");
    std::filesystem::create_directory(path("folder"));
    EXPECT_EQ(failureOf(path("file"), SafeFileWriter::Existing::Keep), FileError::Kind::Exists);
    EXPECT_EQ(failureOf(path("folder"), SafeFileWriter::Existing::Keep), FileError::Kind::CannotCreate);
#ifdef _WIN32
    // Links are for administrators on Windows (and Wine makes them plain copies): the file and the folder alone.
    EXPECT_EQ(namesIn(m_folder.path()), (std::vector<std::string>{"file", "folder"}));
#else
    ASSERT_EQ(symlink(path("file").c_str(), path("link").c_str()), 0);
    ASSERT_EQ(symlink(path("nowhere").c_str(), path("dangling").c_str()), 0);
    EXPECT_EQ(failureOf(path("link"), SafeFileWriter::Existing::Keep), FileError::Kind::Exists);
    EXPECT_EQ(failureOf(path("dangling"), SafeFileWriter::Existing::Keep), FileError::Kind::CannotCreate);
    EXPECT_EQ(namesIn(m_folder.path()), (std::vector<std::string>{"dangling", "file", "folder", "link"}));
#endif
    EXPECT_EQ(readBytes(path("file")), "old");
}

TEST_F(Streams, KeepingRefusesAFileThatAppearedWhileWriting)
{
    SafeFileWriter writer(path("out"), SafeFileWriter::Existing::Keep);
    writer.write("mine");
    writeBytes(path("out"), "theirs");
    try {
        writer.commit();
        FAIL() << "replaced a file that appeared meanwhile";
    } catch (const FileError &error) {
        EXPECT_EQ(error.kind(), FileError::Kind::Exists);
    }
    EXPECT_EQ(readBytes(path("out")), "theirs");
}

TEST_F(Streams, KeepingWritesANewFileWhole)
{
    {
        SafeFileWriter writer(path("out"), SafeFileWriter::Existing::Keep);
        writer.write("mine");
        EXPECT_FALSE(testing_support::exists(path("out")));
        writer.commit();
    }
    EXPECT_EQ(readBytes(path("out")), "mine");
    EXPECT_EQ(namesIn(m_folder.path()), std::vector<std::string>{"out"});
}

TEST_F(Streams, InputsMayBePipesButNotFolders)
{
#ifndef _WIN32 // Windows has no FIFOs in its folders; its pipes are tested through the programs' standard input
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        writeBytes(path("fifo"), "through the pipe");
        _exit(0);
    }
    std::string got;
    {
        platform::InputStream input(path("fifo"));
        EXPECT_EQ(input.identity(), std::nullopt);
        char buffer[64];
        while (const std::size_t size = input.read(buffer, sizeof buffer))
            got.append(buffer, size);
    }
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(got, "through the pipe");
#endif

    std::filesystem::create_directory(path("folder"));
    for (const std::string &name : {path("folder"), path("missing"), std::string()}) {
        try {
            platform::InputStream input(name);
            ADD_FAILURE() << "opened " << name;
        } catch (const FileError &error) {
            EXPECT_EQ(error.kind(), FileError::Kind::CannotOpen) << name;
        }
    }
}

TEST_F(Streams, IdentityTellsTheSameFileUnderAnotherName)
{
    writeBytes(path("file"), "x");
    std::filesystem::create_hard_link(path("file"), path("other"));
    const platform::InputStream input(path("file"));
    EXPECT_EQ(input.identity(), platform::regularFileAt(path("other")));
    EXPECT_NE(input.identity(), std::nullopt);
    EXPECT_EQ(platform::regularFileAt(path("missing")), std::nullopt);
}

TEST_F(Streams, SpoolGivesBackWhatWasWrittenAndLeavesNothing)
{
    const char *given = std::getenv("TMPDIR");
    const std::optional<std::string> saved = given ? std::optional<std::string>(given) : std::nullopt;
    ASSERT_TRUE(testing_support::setEnvironment("TMPDIR", m_folder.path()));
    testing_support::MemorySink collected;
    {
        platform::Spool spool;
        spool.write("held ");
        spool.write(std::string(3 << 20, 'x'));
        spool.copyTo(collected);
    }
    if (saved)
        testing_support::setEnvironment("TMPDIR", *saved);
    else
        testing_support::unsetEnvironment("TMPDIR");
    EXPECT_EQ(collected.bytes(), "held " + std::string(3 << 20, 'x'));
    EXPECT_EQ(namesIn(m_folder.path()), std::vector<std::string>{});
}

// Spools are made in the test's folder while one of these lives.
class SpoolsInFolder
{
public:
    explicit SpoolsInFolder(const std::string &folder)
    {
        if (const char *given = std::getenv("TMPDIR"))
            m_saved = given;
        testing_support::setEnvironment("TMPDIR", folder);
    }
    ~SpoolsInFolder()
    {
        if (m_saved)
            testing_support::setEnvironment("TMPDIR", *m_saved);
        else
            testing_support::unsetEnvironment("TMPDIR");
    }
    SpoolsInFolder(const SpoolsInFolder &) = delete;
    SpoolsInFolder &operator=(const SpoolsInFolder &) = delete;

private:
    std::optional<std::string> m_saved;
};

// Copied into an output file (by the system, file to file, where it can), a spool's bytes come after what the
// file holds already, and what is written next comes after them.
TEST_F(Streams, SpoolCopiedIntoAFileGoesBetweenItsWrites)
{
    const SpoolsInFolder spools(m_folder.path());
    const std::string held = std::string(3 << 20, 'x') + "end of the spool";
    {
        platform::Spool spool;
        spool.write(held);
        platform::FileOutput output(path("out"), SafeFileWriter::Existing::Replace);
        output.write("before ");
        spool.copyTo(output);
        output.write(" after");
        output.commit();
    }
    EXPECT_TRUE(readBytes(path("out")) == "before " + held + " after");
}

// Strings handed to a background spool, more than it keeps waiting at once, come back whole and in order.
TEST_F(Streams, BackgroundSpoolGivesBackEverythingInOrder)
{
    const SpoolsInFolder spools(m_folder.path());
    std::string expected;
    testing_support::MemorySink collected;
    {
        platform::BackgroundSpool spool(std::size_t(64) << 10);
        for (std::size_t i = 0; i < 2000; ++i) {
            std::string bytes(1 + i * 37 % 5000, static_cast<char>('a' + i % 26));
            expected += bytes;
            spool.write(std::move(bytes));
        }
        spool.moveTo(collected);
    }
    EXPECT_TRUE(collected.bytes() == expected);
    EXPECT_EQ(namesIn(m_folder.path()), std::vector<std::string>{});
}

#ifndef _WIN32
// A disk that fills while the spool's thread writes: the failure comes back to the one who hands it bytes, at
// the latest when they are to be read back.
TEST_F(Streams, BackgroundSpoolGivesBackAFullDisk)
{
    const SpoolsInFolder spools(m_folder.path());
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    limit.rlim_cur = 1 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::optional<FileError::Kind> failure;
    try {
        platform::BackgroundSpool spool(std::size_t(64) << 10);
        for (int i = 0; i < 64; ++i)
            spool.write(std::string(64 << 10, 'x'));
        testing_support::MemorySink collected;
        spool.moveTo(collected);
    } catch (const FileError &error) {
        failure = error.kind();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(failure, FileError::Kind::WriteFailed);
}
#endif

} // namespace
