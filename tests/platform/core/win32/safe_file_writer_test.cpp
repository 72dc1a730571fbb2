// A save on Windows is whole or not at all: a failure of any system call at any step of it leaves the old file
// byte for byte, with its attributes, and no other file behind; read-only files, folders and devices are
// refused; names are UTF-16 to the system, long ones too.

#include "platform/core/file_access.h"
#include "platform/core/safe_file_writer.h"
#include "platform/core/win32/windows_text.h"
#include "tests/support/temporary_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

using platform::FileError;
using platform::SafeFileWriter;
using testing_support::namesIn;
using testing_support::readBytes;
using testing_support::writeBytes;

// The system's calls, except that the `failAt`-th call of the kind `failing` fails.
class FailingCalls final : public platform::FileSystemCalls
{
public:
    // `failing` is the name of an overridden method as that method passes it to fails(), and
    // `failAt` counts from 1.
    FailingCalls(std::string failing, int failAt) : m_failing(std::move(failing)), m_failAt(failAt) {}
    // Tells whether the chosen call was reached at all; without it a row naming a step that never
    // happens could not be told from a handled failure.
    bool failed() const { return m_failed; }

    // Failure here is INVALID_HANDLE_VALUE, not null, as with the system's own file opening.
    HANDLE createNew(const wchar_t *path) override
    {
        return fails("createNew", ERROR_ACCESS_DENIED) ? INVALID_HANDLE_VALUE : FileSystemCalls::createNew(path);
    }
    BOOL setDeleteOnClose(HANDLE file, bool remove) override
    {
        return fails("setDeleteOnClose", ERROR_ACCESS_DENIED) ? FALSE : FileSystemCalls::setDeleteOnClose(file, remove);
    }
    BOOL write(HANDLE file, const void *bytes, DWORD size, DWORD *written) override
    {
        return fails("write", ERROR_DISK_FULL) ? FALSE : FileSystemCalls::write(file, bytes, size, written);
    }
    BOOL flush(HANDLE file) override
    {
        return fails("flush", ERROR_WRITE_FAULT) ? FALSE : FileSystemCalls::flush(file);
    }
    // When failing, the real call is not made, so the target and the replacement both stay as they
    // were.
    BOOL replace(const wchar_t *target, const wchar_t *replacement) override
    {
        return fails("replace", ERROR_UNABLE_TO_REMOVE_REPLACED) ? FALSE
                                                                 : FileSystemCalls::replace(target, replacement);
    }
    BOOL move(const wchar_t *from, const wchar_t *to, DWORD flags) override
    {
        return fails("move", ERROR_ACCESS_DENIED) ? FALSE : FileSystemCalls::move(from, to, flags);
    }

private:
    // Counts only calls of the chosen kind, because the first comparison short-circuits, and fails
    // exactly one of them. With "write" and 3, writes 1 and 2 go through, the third fails, and
    // later ones reach the system again, as does any cleanup the writer does.
    bool fails(const std::string &kind, DWORD error)
    {
        if (kind != m_failing || ++m_calls != m_failAt)
            return false;
        m_failed = true;
        // Set last, just before returning, so that the caller finds this code in GetLastError as
        // after a real failure.
        SetLastError(error);
        return true;
    }

    std::string m_failing;
    int m_failAt;
    int m_calls = 0;
    bool m_failed = false;
};

class WindowsSave : public testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(m_folder.valid()); }
    std::string path(const std::string &name) const { return m_folder / name; }
    testing_support::TemporaryFolder m_folder;
};

// The bytes of a save of three pieces, the second large enough to be written in several calls.
const std::string kPieces[] = {"first ", std::string(3 << 20, 'x'), " last"};

// Any FileError leaves through here, so the writer is already destroyed when a test catches it and
// lists the folder.
void save(const std::string &path, platform::FileSystemCalls &calls)
{
    SafeFileWriter writer(path, SafeFileWriter::Existing::Replace, calls);
    for (const std::string &piece : kPieces)
        writer.write(piece);
    writer.commit();
}

struct StepCase
{
    const char *name;
    const char *failing;
    // Which call of that kind fails, counted from 1.
    int failAt;
    bool existing; // whether a file is replaced, or a new one made
};

// WindowsSave is a plain fixture, so the parameter comes in through WithParamInterface instead of
// TestWithParam.
class FailingStep : public WindowsSave, public testing::WithParamInterface<StepCase>
{
};

TEST_P(FailingStep, LeavesTheOldFileOrNoneAndNothingElse)
{
    if (GetParam().existing)
        writeBytes(path("text.txt"), "the old bytes\r\n");
    FailingCalls calls(GetParam().failing, GetParam().failAt);
    try {
        save(path("text.txt"), calls);
        // Not fatal, so the state of the folder is still checked below.
        ADD_FAILURE() << "saved although " << GetParam().failing << " failed";
    } catch (const FileError &error) {
        // A failed save must not be reported as a failure to read.
        EXPECT_NE(error.kind(), FileError::Kind::ReadFailed);
    }
    EXPECT_TRUE(calls.failed());
    if (GetParam().existing) {
        EXPECT_EQ(readBytes(path("text.txt")), "the old bytes\r\n");
        // The listing must match exactly, so a leftover temporary file fails the test too.
        EXPECT_EQ(namesIn(m_folder.path()), std::vector<std::string>{"text.txt"});
    } else {
        EXPECT_EQ(namesIn(m_folder.path()), std::vector<std::string>{});
    }
}

// The last step differs by case: an existing file goes through replace, a new one through move,
// hence `existing` is false for MoveNew. KeepAtCommit lets the first setDeleteOnClose succeed and
// fails the second. LaterWrite needs at least three writes, which the 3145728-byte middle piece
// provides.
INSTANTIATE_TEST_SUITE_P(
    Table, FailingStep,
    testing::Values(StepCase{"CreateReplacing", "createNew", 1, true}, StepCase{"CreateNew", "createNew", 1, false},
                    StepCase{"FirstWrite", "write", 1, true}, StepCase{"LaterWrite", "write", 3, true},
                    StepCase{"Flush", "flush", 1, true}, StepCase{"KeepAtCommit", "setDeleteOnClose", 2, true},
                    StepCase{"Replace", "replace", 1, true}, StepCase{"MoveNew", "move", 1, false}),
    [](const testing::TestParamInfo<StepCase> &row) { return std::string(row.param.name); });

TEST_F(WindowsSave, ReplacesTheFileWholeAndKeepsItsAttributes)
{
    writeBytes(path("text.txt"), "old");
    // A mark that a newly created file would not carry, so finding it afterwards shows the
    // attributes were taken over from the old file.
    ASSERT_TRUE(SetFileAttributesW(platform::widePath(path("text.txt")).c_str(), FILE_ATTRIBUTE_HIDDEN));
    save(path("text.txt"), platform::FileSystemCalls::system());
    EXPECT_EQ(readBytes(path("text.txt")), kPieces[0] + kPieces[1] + kPieces[2]);
    const DWORD attributes = GetFileAttributesW(platform::widePath(path("text.txt")).c_str());
    // Tests the one bit only, as the system may set others.
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN) << std::hex << attributes;
    EXPECT_EQ(namesIn(m_folder.path()), std::vector<std::string>{"text.txt"});
}

// Covers both an existing target and a new one; the inner block destroys the two writers,
// uncommitted, before the folder is checked.
TEST_F(WindowsSave, AWriterGoneBeforeCommitLeavesNothing)
{
    writeBytes(path("text.txt"), "old");
    {
        SafeFileWriter writer(path("text.txt"));
        writer.write("new");
        SafeFileWriter fresh(path("fresh.txt"));
        fresh.write("new");
    }
    EXPECT_EQ(readBytes(path("text.txt")), "old");
    EXPECT_EQ(namesIn(m_folder.path()), std::vector<std::string>{"text.txt"});
}

struct RefusalCase
{
    const char *name;
    const char *target; // in the test's folder, or a device
    FileError::Kind kind;
};

class Refused : public WindowsSave, public testing::WithParamInterface<RefusalCase>
{
};

// Each row gets the same read-only file and folder, whichever it targets, so one expected listing
// serves them all. It also shows that the "missing" folder was not created on the way.
TEST_P(Refused, LeavesEverythingAsItWas)
{
    writeBytes(path("read-only.txt"), "kept");
    ASSERT_TRUE(SetFileAttributesW(platform::widePath(path("read-only.txt")).c_str(), FILE_ATTRIBUTE_READONLY));
    std::filesystem::create_directory(std::filesystem::u8path(path("folder")));
    // The device is passed by its bare name; the other targets are joined to the test's folder.
    const std::string target = std::string(GetParam().target) == "NUL" ? "NUL" : path(GetParam().target);
    try {
        // Construction, writing and commit are all inside the try, so the refusal may come from
        // any of them.
        SafeFileWriter writer(target);
        writer.write("new");
        writer.commit();
        ADD_FAILURE() << "wrote " << target;
    } catch (const FileError &error) {
        EXPECT_EQ(error.kind(), GetParam().kind) << error.what();
    }
    EXPECT_EQ(readBytes(path("read-only.txt")), "kept");
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(namesIn(m_folder.path()), (std::vector<std::string>{"folder", "read-only.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Table, Refused,
                         testing::Values(RefusalCase{"ReadOnlyFile", "read-only.txt", FileError::Kind::CannotCreate},
                                         RefusalCase{"Folder", "folder", FileError::Kind::CannotCreate},
                                         RefusalCase{"MissingFolder", "missing/text.txt",
                                                     FileError::Kind::CannotCreate},
                                         RefusalCase{"Device", "NUL", FileError::Kind::CannotCreate}),
                         [](const testing::TestParamInfo<RefusalCase> &row) { return std::string(row.param.name); });

// The file does not exist when the writer is made and appears before commit, so a check at
// construction alone would not pass: commit itself must refuse to replace it, and must clear away
// its own data.
TEST_F(WindowsSave, KeepingRefusesAFileThatAppearedWhileWriting)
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
    EXPECT_EQ(namesIn(m_folder.path()), std::vector<std::string>{"out"});
}

// Names outside every ANSI code page, in folders deeper than the 260 characters of Windows' old limit.
TEST_F(WindowsSave, WritesAndReadsFilesUnderLongUnicodeNames)
{
    std::string folder = m_folder.path();
    for (int depth = 0; depth < 8; ++depth)
        folder += "/папка-φάκελος-フォルダ-" + std::to_string(depth) + std::string(20, 'x');
    std::filesystem::create_directories(testing_support::systemPath(folder));
    const std::string file = folder + "/текст-😀.txt";
    // Makes sure the path really is past the limit, counted in UTF-16 units. Each of the 8 levels
    // adds at least 41, so the folders alone give 328 against 260.
    ASSERT_GT(platform::wideOf(file).size(), std::size_t(MAX_PATH));
    platform::writeFileSafely(file, "bytes\r\n");
    platform::ReadableFile readable(file);
    EXPECT_EQ(readable.readAll(100), "bytes\r\n");
    // The name must come back as the same UTF-8 bytes, including the emoji, which takes two UTF-16
    // units.
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"текст-😀.txt"});
}

} // namespace
