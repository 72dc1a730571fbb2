// tovrin-cli's files: outputs written whole or not at all, in place where they must be, inputs and outputs that
// fail with the windows' messages, closed standard descriptors, and ends by a signal.

#include "cli_test_support.h"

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

TEST_F(TovrinCli, ReplacedOutputKeepsItsMode)
{
    writeBytes(path("in.txt"), "text\r\n");
    writeBytes(path("out.vkf"), "old");
    ASSERT_EQ(chmod(path("out.vkf").c_str(), 0640), 0);
    ASSERT_EQ(tovrin({"encrypt", "-k", "1", "--force", "-o", path("out.vkf"), path("in.txt")}).status, 0);
    struct stat info
    {
    };
    ASSERT_EQ(stat(path("out.vkf").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(TovrinCli, NewOutputGetsTheUsersDefaultMode)
{
    writeBytes(path("in.txt"), "text\r\n");
    const mode_t saved = umask(027);
    const int status = tovrin({"encrypt", "-k", "1", "-o", path("out.vkf"), path("in.txt")}).status;
    umask(saved);
    ASSERT_EQ(status, 0);
    struct stat info
    {
    };
    ASSERT_EQ(stat(path("out.vkf").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// --- Outputs written in place: where no file can be made beside them, or their names must stay one file.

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

// A sticky folder such as /tmp lets no user replace another's file, which may still be written.
TEST_F(TovrinCli, AnotherUsersWritableFileInAStickyFolderIsWrittenInPlace)
{
    ASSERT_EQ(chmod(m_folder.path().c_str(), 0755), 0);
    const std::string folder = path("shared");
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
    writeBytes(folder + "/f", "old text\r\n");
    ASSERT_EQ(chmod((folder + "/f").c_str(), 0666), 0);
    writeBytes(path("in.txt"), "new text\r\n");
    ASSERT_EQ(chmod(path("in.txt").c_str(), 0644), 0);
    const ProcessResult result = tovrinAsNobody({"encrypt", "-k", "1", "--force", "-o", folder + "/f", path("in.txt")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readBytes(folder + "/f"), cipherAsTheWindow("new text\r\n", 1, true).bytes);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"f"});
}

// A link that another user put into a sticky folder everyone may write is not followed, as the kernel's
// protected_symlinks would not; the user's own link is.
TEST_F(TovrinCli, AnotherUsersLinkInAStickyFolderIsNotWrittenThrough)
{
    const std::string folder = path("shared");
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
    writeBytes(path("precious"), "precious text\r\n");
    writeBytes(path("in.txt"), "new text\r\n");
    ASSERT_EQ(symlink(path("precious").c_str(), (folder + "/planted").c_str()), 0);
    ASSERT_EQ(lchown((folder + "/planted").c_str(), 65534, 65534), 0);
    ASSERT_EQ(symlink(path("precious").c_str(), (folder + "/own").c_str()), 0);

    const ProcessResult planted = tovrin({"encrypt", "-k", "1", "--force", "-o", folder + "/planted", path("in.txt")});
    EXPECT_EQ(planted.status, 1);
    EXPECT_EQ(planted.err, "tovrin-cli: Cannot create file " + folder + "/planted: Permission denied.\n");
    EXPECT_EQ(readBytes(path("precious")), "precious text\r\n");
    // Through a folder that is such a link too.
    ASSERT_EQ(symlink(m_folder.path().c_str(), (folder + "/dir").c_str()), 0);
    ASSERT_EQ(lchown((folder + "/dir").c_str(), 65534, 65534), 0);
    EXPECT_EQ(tovrin({"encrypt", "-k", "1", "--force", "-o", folder + "/dir/precious", path("in.txt")}).status, 1);
    EXPECT_EQ(readBytes(path("precious")), "precious text\r\n");

    const ProcessResult own = tovrin({"encrypt", "-k", "1", "--force", "-o", folder + "/own", path("in.txt")});
    EXPECT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(readBytes(path("precious")), cipherAsTheWindow("new text\r\n", 1, true).bytes);
}

// Files of the kernel are regular files whose writing changes the machine; they are never written.
TEST_F(TovrinCli, KernelFilesAreNotWritten)
{
    writeBytes(path("in.txt"), "new name\r\n");
    const ProcessResult result = tovrin({"decrypt", "-k", "1", "--force", "-o", "/proc/self/comm", path("in.txt")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tovrin-cli: Cannot create file /proc/self/comm: Not a regular file.\n");
}

TEST_F(TovrinCli, HardLinkedOutputStaysOneFileAndFullDiskLeavesItAsItWas)
{
    std::mt19937 random(5);
    writeBytes(path("in.txt"), randomText(random, 2000, 80, kProse));
    writeBytes(path("out.vkf"), "old contents");
    ASSERT_EQ(link(path("out.vkf").c_str(), path("other name").c_str()), 0);
    const std::vector<std::string> arguments{"encrypt", "-k", "1", "--force", "-o", path("out.vkf"), path("in.txt")};

    const ProcessResult full = tovrin(arguments, testing_support::withFileSizeLimit(4096));
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "tovrin-cli: " + path("out.vkf") + ": Stream write error: File too large.\n");
    EXPECT_EQ(readBytes(path("out.vkf")), "old contents");

    const ProcessResult written = tovrin(arguments);
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(readBytes(path("out.vkf")), cipherAsTheWindow(readBytes(path("in.txt")), 1, true).bytes);
    EXPECT_EQ(inodeOf(path("out.vkf")), inodeOf(path("other name")));
    EXPECT_EQ(namesIn(m_folder.path()), (std::vector<std::string>{"in.txt", "other name", "out.vkf"}));
}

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
    for (const Row &row :
         {Row{path("missing.txt"), "Cannot open file " + path("missing.txt") + ": No such file or directory."},
          Row{path("folder"), "Cannot open file " + path("folder") + ": Is a directory."},
          // A kernel file that opens but refuses every read.
          Row{"/proc/self/clear_refs", "/proc/self/clear_refs: Stream read error: Invalid argument."}}) {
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

TEST_F(TovrinCli, OutputsThatCannotBeCreated)
{
    writeBytes(path("in.txt"), "text\r\n");
    std::filesystem::create_directory(path("out"));
    std::filesystem::create_directory(path("out/in.txt.vkf")); // a folder where the file is to go
    writeBytes(path("readonly.vkf"), "old");
    ASSERT_EQ(chmod(path("readonly.vkf").c_str(), 0444), 0);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0666), 0);
    struct Row
    {
        std::vector<std::string> output;
        std::string message;
    };
    for (const Row &row :
         {Row{{"-o", path("out")}, "Cannot create file " + path("out") + "/in.txt.vkf: Is a directory."},
          Row{{"-o", path("nowhere/x.vkf")},
              "Cannot create file " + path("nowhere/x.vkf") + ": No such file or directory."},
          // A trailing slash names a folder, and none is there.
          Row{{"-o", path("newdir/")}, "Cannot create file " + path("newdir/") + ": Not a directory."},
          // Read-only for everyone, root too, and a FIFO, which is refused without waiting for a reader.
          Row{{"--force", "-o", path("readonly.vkf")},
              "Cannot create file " + path("readonly.vkf") + ": Permission denied."},
          Row{{"--force", "-o", path("fifo")}, "Cannot create file " + path("fifo") + ": Not a regular file."}}) {
        SCOPED_TRACE(row.message);
        std::vector<std::string> arguments{"encrypt", "-k", "1"};
        arguments.insert(arguments.end(), row.output.begin(), row.output.end());
        arguments.push_back(path("in.txt"));
        const ProcessResult result = tovrin(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "tovrin-cli: " + row.message + "\n");
    }
    EXPECT_EQ(readBytes(path("readonly.vkf")), "old");
    EXPECT_EQ(namesIn(m_folder.path()), (std::vector<std::string>{"fifo", "in.txt", "out", "readonly.vkf"}));
}

TEST_F(TovrinCli, FullDiskLeavesNoFileAndAnExistingOneAsItWas)
{
    std::mt19937 random(3);
    writeBytes(path("in.txt"), randomText(random, 2000, 80, kProse));
    writeBytes(path("old.vkf"), "old contents");
    for (const std::string &output : {path("new.vkf"), path("old.vkf")}) {
        SCOPED_TRACE(output);
        const ProcessResult result = tovrin({"encrypt", "-k", "1", "--force", "-o", output, path("in.txt")},
                                            testing_support::withFileSizeLimit(4096));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "tovrin-cli: " + output + ": Stream write error: File too large.\n");
    }
    EXPECT_EQ(readBytes(path("old.vkf")), "old contents");
    EXPECT_EQ(namesIn(m_folder.path()), (std::vector<std::string>{"in.txt", "old.vkf"}));
}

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

TEST_F(TovrinCli, StandardOutputThatFailsIsAWriteError)
{
    writeBytes(path("in.txt"), "text\r\n");
    const ProcessResult result =
        tovrin({"encrypt", "-k", "1", path("in.txt")}, testing_support::withOutputTo("/dev/full"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tovrin-cli: standard output: Stream write error: No space left on device.\n");
}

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

} // namespace
} // namespace tovrin_cli_test
