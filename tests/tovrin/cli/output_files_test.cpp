// tovrin-cli's files: outputs written whole or not at all, in place where they must be, inputs and outputs that
// fail with the windows' messages, closed standard descriptors, and ends by a signal.

#include "tests/tovrin/cli/cli_test_support.h"

#include <map>

namespace tovrin_cli_test {
namespace {

TEST_F(TovrinCli, OutputFileIsWrittenWhole)
{
    writeBytes(path("in.txt"), "Dear Anna,\r\nsee you at noon.\r\n");
    const ProcessResult result = tovrin({"encrypt", "-k", "100", "-o", path("out.vkf"), path("in.txt")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(readBytes(path("out.vkf")), cipherAsTheWindow("Dear Anna,\r\nsee you at noon.\r\n", 100, true).bytes);
    EXPECT_EQ(namesIn(m_folder.path()), (std::vector<std::string>{"in.txt", "out.vkf"}));
}

TEST_F(TovrinCli, ExistingOutputIsReplacedOnlyWithForce)
{
    writeBytes(path("in.txt"), "text\r\n");
    writeBytes(path("out.vkf"), "keep me");
    const ProcessResult refused = tovrin({"encrypt", "-k", "1", "-o", path("out.vkf"), path("in.txt")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "tovrin-cli: " + path("out.vkf") + " already exists (--force replaces it)\n");
    EXPECT_EQ(readBytes(path("out.vkf")), "keep me");

    const ProcessResult forced = tovrin({"encrypt", "-k", "1", "-f", "-o", path("out.vkf"), path("in.txt")});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(readBytes(path("out.vkf")), cipherAsTheWindow("text\r\n", 1, true).bytes);
}

// --- Outputs written in place, where no file can be made beside them.

// These make their faults as POSIX systems have them: other users (setpriv), kernel files, FIFOs, signals; Windows
// has no such users' folders or signals, and none of these ways.
#ifndef _WIN32

// tovrin-cli run as the user nobody.
ProcessResult tovrinAsNobody(const std::vector<std::string> &arguments, const ProcessOptions &options = {})
{
    std::vector<std::string> all{"--reuid=65534", "--regid=65534", "--clear-groups", kProgram};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return runProcess("/usr/bin/setpriv", all, options);
}

ino_t inodeOf(const std::string &path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Another user may write the file but not its folder: a failure, or a refusal under --strict, leaves the old
// file; success writes it whole, in place.
TEST_F(TovrinCli, FileInAFolderTheUserMayNotWriteIsWrittenWholeOrNotAtAll)
{
    ASSERT_EQ(chmod(m_folder.path().c_str(), 0755), 0);
    const std::string folder = path("ro");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string file = folder + "/f";
    writeBytes(file, "old text\r\n");
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    const ino_t inode = inodeOf(file);
    writeBytes(path("lossy.vkf"), tovrin::EncryptLine("x\ny", 9) + "\r\n");
    writeBytes(path("in.txt"), "new text\r\n");
    for (const std::string &name : {path("lossy.vkf"), path("in.txt")})
        ASSERT_EQ(chmod(name.c_str(), 0644), 0);

    const ProcessResult unreadable = tovrinAsNobody({"decrypt", "-k", "1", "--force", "-o", file, "/proc/self/mem"});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.err, "tovrin-cli: /proc/self/mem: Stream read error: Input/output error.\n");
    EXPECT_EQ(readBytes(file), "old text\r\n");

    const ProcessResult refused =
        tovrinAsNobody({"decrypt", "-k", "9", "--strict", "--force", "-o", file, path("lossy.vkf")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(readBytes(file), "old text\r\n");

    const ProcessResult written = tovrinAsNobody({"encrypt", "-k", "1", "--force", "-o", file, path("in.txt")});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(readBytes(file), cipherAsTheWindow("new text\r\n", 1, true).bytes);
    EXPECT_EQ(inodeOf(file), inode);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"f"});
}

// Ended while the text of a file to be written in place is still coming: the file is as it was.
TEST_F(TovrinCli, EndedBySignalBeforeAnInPlaceWriteLeavesTheOldFile)
{
    ASSERT_EQ(chmod(m_folder.path().c_str(), 0755), 0);
    writeBytes(path("out.vkf"), "old contents");
    ASSERT_EQ(chmod(path("out.vkf").c_str(), 0666), 0);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0666), 0);
    ASSERT_EQ(chmod(path("fifo").c_str(), 0666), 0);
    const int feed = open(path("fifo").c_str(), O_RDWR);
    ASSERT_GE(feed, 0);
    const std::string text(65536, 'x');
    const pid_t child = fork();
    if (child == 0) {
        close(feed);
        execl("/usr/bin/setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", kProgram.c_str(),
              "encrypt", "-k", "1", "--force", "-o", path("out.vkf").c_str(), path("fifo").c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    // Each write waits for room in the pipe: the program has read most of the text when they are done.
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(write(feed, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    close(feed);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(readBytes(path("out.vkf")), "old contents");
    EXPECT_EQ(namesIn(m_folder.path()), (std::vector<std::string>{"fifo", "out.vkf"}));
}

#endif

#ifdef _WIN32 // on POSIX systems the writer's own test holds this; the Windows writer's test has no such name
// A name so long that no temporary name fits beside it.
TEST_F(TovrinCli, OutputOfTheLongestNameIsReplacedWhole)
{
    const std::string name(250, 'n');
    writeBytes(path("in.txt"), "text\r\n");
    writeBytes(path(name), "old");
    const ProcessResult result = tovrin({"encrypt", "-k", "1", "--force", "-o", path(name), path("in.txt")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readBytes(path(name)), cipherAsTheWindow("text\r\n", 1, true).bytes);
    EXPECT_EQ(namesIn(m_folder.path()), (std::vector<std::string>{"in.txt", name}));
}
#endif

// --- Files that fail.

TEST_F(TovrinCli, InputsThatCannotBeOpenedOrRead)
{
    std::filesystem::create_directory(path("folder"));
    writeBytes(path("good.txt"), "fine\r\n");
    struct Row
    {
        std::string input;
        std::string message;
    };
    // The windows' words, then the system's reason.
    for (const Row &row : {
             Row{path("missing.txt"), "Cannot open file " + path("missing.txt") + ": No such file or directory."},
             Row{path("folder"), "Cannot open file " + path("folder") + ": Is a directory."},
#ifndef _WIN32
             // A kernel file that opens but refuses every read.
             Row{"/proc/self/clear_refs", "/proc/self/clear_refs: Stream read error: Invalid argument."},
#endif
         }) {
        SCOPED_TRACE(row.input);
        const ProcessResult result = tovrin({"encrypt", "-k", "1", row.input, path("good.txt")});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "tovrin-cli: " + row.message + "\n");
        // The other input is still done.
        EXPECT_EQ(result.out, cipherAsTheWindow("fine\r\n", 1, true).bytes);
    }
    const ProcessResult closed = tovrin({"encrypt", "-k", "1"}, testing_support::withInputClosed());
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.err, "tovrin-cli: standard input: Stream read error: Bad file descriptor.\n");
}

// --- Outputs that cannot be written: the windows' message with the system's reason, status 1, and every file as it
// was. That the writer leaves every file whole, whatever fails, is its own test's; here is what a user sees.

struct OutputFailureCase
{
    const char *name;
    const char *command;
    std::vector<std::string> options; // "@" stands for the test's folder
    const char *says;                 // after "tovrin-cli: ", "@" standing for the test's folder
    bool fullDisk = false;            // run with a file size limit of 4096 bytes
};

void PrintTo(const OutputFailureCase &row, std::ostream *out)
{
    *out << row.name;
}

class OutputFailures : public TovrinCli, public testing::WithParamInterface<OutputFailureCase>
{
protected:
    void SetUp() override
    {
        TovrinCli::SetUp();
        std::mt19937 random(3);
        writeBytes(path("in.txt"), randomText(random, 2000, 80, kProse));
        std::filesystem::create_directory(path("out"));
        std::filesystem::create_directory(path("out/in.txt.vkf")); // a folder where the file is to go
        writeBytes(path("readonly.vkf"), "old");
        std::filesystem::permissions(path("readonly.vkf"), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::group_read |
                                                               std::filesystem::perms::others_read);
        writeBytes(path("old.vkf"), "old contents");
#ifndef _WIN32 // FIFOs, a full disk through setrlimit and other users' links: none on Windows
        ASSERT_EQ(mkfifo(path("fifo").c_str(), 0666), 0);
        writeBytes(path("linked.vkf"), "linked contents");
        ASSERT_EQ(link(path("linked.vkf").c_str(), path("other name").c_str()), 0);
        // A link that another user put into a sticky folder everyone may write.
        ASSERT_EQ(mkdir(path("shared").c_str(), 0777), 0);
        ASSERT_EQ(chmod(path("shared").c_str(), 01777), 0);
        writeBytes(path("precious"), "precious text\r\n");
        ASSERT_EQ(symlink(path("precious").c_str(), path("shared/planted").c_str()), 0);
        ASSERT_EQ(lchown(path("shared/planted").c_str(), 65534, 65534), 0);
#endif
    }

    std::string atFolder(std::string text) const
    {
        for (std::size_t at = 0; (at = text.find('@', at)) != std::string::npos; at += m_folder.path().size())
            text.replace(at, 1, m_folder.path());
        return text;
    }

    // Every name under the folder, with the bytes of each file, where each link leads, or what else it is.
    std::map<std::string, std::string> files() const
    {
        std::map<std::string, std::string> found;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(m_folder.path())) {
            const std::filesystem::file_status status = entry.symlink_status();
            std::string &what = found[entry.path().string()];
            if (std::filesystem::is_symlink(status))
                what = "link to " + std::filesystem::read_symlink(entry.path()).string();
            else if (std::filesystem::is_regular_file(status))
                what = readBytes(entry.path().string());
            else
                what = std::filesystem::is_directory(status) ? "folder" : "special file";
        }
        return found;
    }
};

TEST_P(OutputFailures, SayWhyAndLeaveEveryFileAsItWas)
{
    const OutputFailureCase &row = GetParam();
    const std::map<std::string, std::string> before = files();
    std::vector<std::string> arguments{row.command, "-k", "1"};
    for (const std::string &option : row.options)
        arguments.push_back(atFolder(option));
    arguments.push_back(path("in.txt"));
    const ProcessResult result =
        row.fullDisk ? tovrin(arguments, testing_support::withFileSizeLimit(4096)) : tovrin(arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tovrin-cli: " + atFolder(row.says) + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(files(), before);
}

// The rows of every system, then those of Windows or of POSIX systems.
const OutputFailureCase kOutputFailures[] = {
    OutputFailureCase{
        "FolderWhereTheFileGoes", "encrypt", {"-o", "@/out"}, "Cannot create file @/out/in.txt.vkf: Is a directory."},
    OutputFailureCase{"MissingFolder",
                      "encrypt",
                      {"-o", "@/nowhere/x.vkf"},
                      "Cannot create file @/nowhere/x.vkf: No such file or directory."},
    // A trailing slash names a folder, and none is there.
    OutputFailureCase{"TrailingSlashWithoutAFolder",
                      "encrypt",
                      {"-o", "@/newdir/"},
                      "Cannot create file @/newdir/: Not a directory."},
    // Read-only for everyone, root too.
    OutputFailureCase{"ReadOnlyFile",
                      "encrypt",
                      {"--force", "-o", "@/readonly.vkf"},
                      "Cannot create file @/readonly.vkf: Permission denied."},
#ifdef _WIN32
    // Windows has no FIFOs in its folders; its devices are no files to write either.
    OutputFailureCase{"Device", "encrypt", {"--force", "-o", "NUL"}, "Cannot create file NUL: Not a regular file."},
#else
    // Refused without waiting for a reader.
    OutputFailureCase{"Fifo", "encrypt", {"--force", "-o", "@/fifo"}, "Cannot create file @/fifo: Not a regular file."},
    // Files of the kernel are regular files whose writing changes the machine; they are never written.
    OutputFailureCase{"KernelFile",
                      "decrypt",
                      {"--force", "-o", "/proc/self/comm"},
                      "Cannot create file /proc/self/comm: Not a regular file."},
    // Not followed, as the kernel's protected_symlinks would not follow it.
    OutputFailureCase{"AnotherUsersLinkInAStickyFolder",
                      "encrypt",
                      {"--force", "-o", "@/shared/planted"},
                      "Cannot create file @/shared/planted: Permission denied."},
    OutputFailureCase{"FullDiskForANewFile",
                      "encrypt",
                      {"--force", "-o", "@/new.vkf"},
                      "@/new.vkf: Stream write error: File too large.",
                      true},
    OutputFailureCase{"FullDiskOverAFile",
                      "encrypt",
                      {"--force", "-o", "@/old.vkf"},
                      "@/old.vkf: Stream write error: File too large.",
                      true},
    // A file of two names is written in place, so that they stay one file.
    OutputFailureCase{"FullDiskInPlace",
                      "encrypt",
                      {"--force", "-o", "@/linked.vkf"},
                      "@/linked.vkf: Stream write error: File too large.",
                      true},
#endif
};

INSTANTIATE_TEST_SUITE_P(Table, OutputFailures, testing::ValuesIn(kOutputFailures),
                         [](const testing::TestParamInfo<OutputFailureCase> &row) {
                             return std::string(row.param.name);
                         });

#ifndef _WIN32 // closed descriptors through /bin/sh; InputsThatCannotBeOpenedOrRead closes standard input on Windows
// Started with standard descriptors closed, the program opens no file of its own under their numbers: its
// messages do not go into the output file, and a temporary file is not read as its input nor copied onto itself.
TEST_F(TovrinCli, ClosedStandardDescriptorsAreNoFilesOfTheProgram)
{
    const std::string lossy = tovrin::EncryptLine("x\ny", 9) + "\r\n";
    writeBytes(path("lossy.vkf"), lossy);
    const auto shell = [&](const std::string &script) {
        return runProcess("/bin/sh", {"-c", script, "sh", kProgram, m_folder.path()});
    };
    const ProcessResult noErrors = shell(R"("$1" decrypt -k 9 -o "$2/out" "$2/lossy.vkf" <&- 2>&-)");
    EXPECT_EQ(noErrors.status, 0);
    EXPECT_EQ(readBytes(path("out")), cipherAsTheWindow(lossy, 9, false).bytes);

    const ProcessResult noInput = shell(R"("$1" decrypt -k 9 --force -o "$2/out" <&-)");
    EXPECT_EQ(noInput.status, 1);
    EXPECT_EQ(noInput.err, "tovrin-cli: standard input: Stream read error: Bad file descriptor.\n");
    EXPECT_EQ(readBytes(path("out")), cipherAsTheWindow(lossy, 9, false).bytes);

    writeBytes(path("in.txt"), "text\r\n");
    const ProcessResult noOutput = shell(R"("$1" decrypt -k 9 --strict "$2/in.txt" >&-)");
    EXPECT_EQ(noOutput.status, 1);
    EXPECT_EQ(noOutput.err, "tovrin-cli: standard output: Stream write error: Bad file descriptor.\n");
    EXPECT_EQ(namesIn(m_folder.path()), (std::vector<std::string>{"in.txt", "lossy.vkf", "out"}));
}
#endif

#ifndef _WIN32 // /bin/sh and a closed descriptor
// Started with standard error closed, the program's note on its input does not go into the output file, which
// would otherwise take the descriptor's number (the input is standard input, so the output is the first file it
// opens).
TEST_F(TovrinCli, NoteWithStandardErrorClosedGoesNowhere)
{
    const std::string foreign = "H\0e\0l\0l\0o\0"s; // a zero byte that no trailer of ours follows: a note
    writeBytes(path("foreign.vkf"), foreign);
    runProcess("/bin/sh",
               {"-c", R"("$1" decrypt -k 3 -o "$2/out" < "$2/foreign.vkf" 2>&-)", "sh", kProgram, m_folder.path()});
    EXPECT_EQ(readBytes(path("out")), cipherAsTheWindow(tovrin::textFromFileBytes(foreign), 3, false).bytes);
}

#endif

#ifndef _WIN32 // /dev/full: Windows has no device that is always full
TEST_F(TovrinCli, StandardOutputThatFailsIsAWriteError)
{
    writeBytes(path("in.txt"), "text\r\n");
    const ProcessResult result =
        tovrin({"encrypt", "-k", "1", path("in.txt")}, testing_support::withOutputTo("/dev/full"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tovrin-cli: standard output: Stream write error: No space left on device.\n");
}
#endif

TEST_F(TovrinCli, OutputOverItsOwnInputIsRefused)
{
    writeBytes(path("notes"), "my notes\r\n");
    const ProcessResult toFile = tovrin({"decrypt", "-k", "1", "--force", "-o", path("notes"), path("notes")});
    EXPECT_EQ(toFile.status, 1);
    EXPECT_EQ(toFile.err,
              "tovrin-cli: " + path("notes") + " is the input " + path("notes") + " itself; nothing written.\n");
    const ProcessResult toOutput =
        tovrin({"encrypt", "-k", "1", path("notes")}, testing_support::withOutputTo(path("notes")));
    EXPECT_EQ(toOutput.status, 1);
    EXPECT_EQ(readBytes(path("notes")), "my notes\r\n");
}

#ifndef _WIN32 // signals and /proc
// A program ended while it writes a file leaves neither the file nor a temporary file behind: the file being
// written has no name until it is complete.
TEST_F(TovrinCli, EndedBySignalLeavesNoTemporaryFile)
{
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    // Opened for reading and writing, the FIFO never ends: the program waits for more text.
    const int feed = open(path("fifo").c_str(), O_RDWR);
    ASSERT_GE(feed, 0);
    ASSERT_EQ(write(feed, "some text\n", 10), 10);
    const pid_t child = fork();
    if (child == 0) {
        close(feed);
        execl(kProgram.c_str(), kProgram.c_str(), "encrypt", "-k", "1", "-o", path("out.vkf").c_str(),
              path("fifo").c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    // The program holds the file it writes open, in the folder and without a name there.
    const auto writing = [&] {
        const std::string fds = "/proc/" + std::to_string(child) + "/fd";
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator(fds, error)) {
            const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
            if (target.starts_with(m_folder.path() + "/") && target.ends_with(" (deleted)"))
                return true;
        }
        return false;
    };
    for (int wait = 0; wait < 1000 && !writing(); ++wait)
        usleep(10000);
    EXPECT_TRUE(writing());
    EXPECT_EQ(namesIn(m_folder.path()), std::vector<std::string>{"fifo"});
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    close(feed);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(namesIn(m_folder.path()), std::vector<std::string>{"fifo"});
}
#endif

#ifdef _WIN32
// Ended at once while it writes a file (Windows has no signals a program could clean up on), the program leaves
// no temporary file behind, and the file it was to replace as it was: the system removes the temporary file
// with the last handle to it.
TEST_F(TovrinCli, EndedWhileWritingLeavesNoTemporaryFile)
{
    writeBytes(path("out.vkf"), "old");
    // Standard input stays open: the program waits for more text.
    testing_support::RunningProcess running(kProgram, {"encrypt", "-k", "1", "--force", "-o", path("out.vkf")},
                                            "some text\n");
    ASSERT_TRUE(running.started());
    for (int wait = 0; wait < 1000 && namesIn(m_folder.path()).size() < 2; ++wait)
        Sleep(10);
    EXPECT_EQ(namesIn(m_folder.path()).size(), 2u) << "no temporary file beside the output";
    running.terminate();
    EXPECT_EQ(namesIn(m_folder.path()), std::vector<std::string>{"out.vkf"});
    EXPECT_EQ(readBytes(path("out.vkf")), "old");
}
#endif

} // namespace
} // namespace tovrin_cli_test
