// tovrin-cli called wrongly, or asked for its help and version: a one-line hint and status 2 for a mistake in
// the command, the texts of --help and --version, and what cannot be written.

#include "tests/tovrin/cli/cli_test_support.h"

namespace tovrin_cli_test {
namespace {

// --- Usage errors: status 2, one line, nothing read or written.

struct UsageCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *name;
    std::vector<std::string> arguments; // "@" stands for the test's folder
    // A fragment that must occur somewhere in standard error, not the whole message.
    const char *says;
};

// Takes its folder and its way of running the program from TovrinCli, and one row of the table as
// its parameter.
class UsageErrors : public TovrinCli, public testing::WithParamInterface<UsageCase>
{
};

TEST_P(UsageErrors, ExitWithStatus2AndAOneLineHint)
{
    // The files that rows name really exist, so a refusal comes from the command itself: a missing
    // key file, for one, would give status 1 and not 2.
    writeBytes(path("in.txt"), "text\r\n");
    writeBytes(path("key"), "42\n");
    // Folder a is also an output folder that exists, for StandardInputIntoAFolder. The two files
    // named x.txt collide once -o sends both into one folder, as TwoInputsOfOneName does.
    std::filesystem::create_directory(path("a"));
    std::filesystem::create_directory(path("b"));
    writeBytes(path("a/x.txt"), "one\r\n");
    writeBytes(path("b/x.txt"), "two\r\n");
    std::vector<std::string> arguments;
    // Only a leading "@" is replaced: "@a/x.txt" becomes path("a/x.txt"), and "@" alone becomes
    // path(""), which rows use for the folder itself.
    for (const std::string &argument : GetParam().arguments)
        arguments.push_back(argument.starts_with("@") ? path(argument.substr(1)) : argument);
    // Taken after the test's own files are made, so a name that differs later comes from the
    // program.
    const auto before = namesIn(m_folder.path());

    // Standard input holds text in every row, so a program that went on and enciphered it would
    // show that in its output, which must stay empty.
    const ProcessResult result = tovrin(arguments, testing_support::withInput("from standard input\n"));
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(isOneLineHint("tovrin-cli", result.err)) << result.err;
    EXPECT_NE(result.err.find(GetParam().says), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(namesIn(m_folder.path()), before);
}

// The values of --top that are refused lie just outside its range: 0, and 65537, one more than the
// 65536 values a 16-bit key can have. "--ke" is ambiguous because both --key and --key-file begin
// with it.
INSTANTIATE_TEST_SUITE_P(
    Table, UsageErrors,
    testing::Values(
        UsageCase{"NoCommand", {}, "no command given"},
        UsageCase{"UnknownCommand", {"scramble", "-k", "1"}, "unknown command 'scramble'"},
        UsageCase{"UnknownLongOption", {"encrypt", "-k", "1", "--frobnicate"}, "unknown option '--frobnicate'"},
        UsageCase{"UnknownLetter", {"encrypt", "-k", "1", "-z"}, "unknown option '-z'"},
        UsageCase{
            "AmbiguousStartOfAnOption", {"encrypt", "--ke", "1"}, "option '--ke' is ambiguous: --key, --key-file"},
        UsageCase{"NoKey", {"encrypt", "@in.txt"}, "no key given"},
        UsageCase{"KeyAndKeyFile", {"decrypt", "-k", "1", "--key-file", "@key", "@in.txt"}, "give one"},
        UsageCase{"KeyWithoutValue", {"encrypt", "-k"}, "option -k/--key needs a value"},
        UsageCase{"ValueForAFlag", {"encrypt", "-k", "1", "--force=yes", "@in.txt"}, "--force takes no value"},
        UsageCase{"TopForEncrypt", {"encrypt", "-k", "1", "--top", "3", "@in.txt"}, "--top does not go with encrypt"},
        UsageCase{"StrictForFindKey", {"find-key", "--strict", "@in.txt"}, "--strict does not go with find-key"},
        UsageCase{
            "RepairForEncrypt", {"encrypt", "-k", "1", "--repair", "@in.txt"}, "--repair does not go with encrypt"},
        UsageCase{"RepairForFindKey", {"find-key", "--repair", "@in.txt"}, "--repair does not go with find-key"},
        UsageCase{"LfLineEndsForEncrypt",
                  {"encrypt", "-k", "1", "--line-ends", "lf", "@in.txt"},
                  "--line-ends lf goes with decrypt"},
        UsageCase{"LineEndsOfNoKind", {"decrypt", "-k", "1", "--line-ends=cr", "@in.txt"}, "lf or crlf, not 'cr'"},
        UsageCase{"LineEndsForFindKey", {"find-key", "--line-ends=lf", "@in.txt"}, "does not go with find-key"},
        UsageCase{"KeyForFindKey", {"find-key", "-k", "5", "@in.txt"}, "--key does not go with find-key"},
        UsageCase{"FindKeyOfTwoFiles", {"find-key", "@in.txt", "@in.txt"}, "find-key reads one enciphered file"},
        UsageCase{"TopZero", {"find-key", "--top", "0", "@in.txt"}, "--top needs a number"},
        UsageCase{"TopBeyondTheKeys", {"find-key", "--top=65537", "@in.txt"}, "--top needs a number"},
        UsageCase{"TopNotANumber", {"find-key", "--top", "many", "@in.txt"}, "not 'many'"},
        UsageCase{"UnknownCodePage", {"find-key", "--code-page", "437", "@in.txt"}, "code page '437'"},
        UsageCase{"CodePageWithoutConversion",
                  {"encrypt", "-k", "1", "--code-page", "1251", "@in.txt"},
                  "--code-page converts only with --text-encoding"},
        UsageCase{"UnknownTextEncoding",
                  {"decrypt", "-k", "1", "--text-encoding", "klingon", "@in.txt"},
                  "unknown text encoding 'klingon'"},
        UsageCase{"StandardInputTwice", {"encrypt", "-k", "1", "-", "-"}, "standard input ('-') can be read only once"},
        UsageCase{"SeveralInputsIntoAFile",
                  {"encrypt", "-k", "1", "-o", "@in.txt", "@in.txt", "@key"},
                  "-o must name a folder"},
        UsageCase{"StandardInputIntoAFolder", {"encrypt", "-k", "1", "-o", "@a", "-"}, "standard input has no name"},
        UsageCase{"TwoInputsOfOneName",
                  {"encrypt", "-k", "1", "-o", "@", "@a/x.txt", "@b/x.txt"},
                  "two inputs would both be written to"},
        UsageCase{"KeyAndTextBothOnStandardInput", {"encrypt", "--key-file", "-"}, "cannot hold both the key"},
        UsageCase{"StartsWithTwoLines", {"find-key", "--starts-with", "a\nb", "@in.txt"}, "within one line"}),
    [](const testing::TestParamInfo<UsageCase> &row) { return std::string(row.param.name); });

#ifndef _WIN32 // a pseudo-terminal: Windows consoles cannot be made for a test under Wine
// The program's standard output is the far side of a pseudo-terminal that the test holds open.
// Enciphering to it is refused as a usage error until --force is given, while deciphering needs no
// --force.
TEST_F(TovrinCli, EnciphersToATerminalOnlyWithForce)
{
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    // Both calls must succeed before the other side can be opened by its name.
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    // Copied at once, because ptsname returns a static buffer that a later call may overwrite.
    const std::string screen = ptsname(terminal);
    writeBytes(path("in.txt"), "text\r\n");
    const ProcessResult refused = tovrin({"encrypt", "-k", "1", path("in.txt")}, testing_support::withOutputTo(screen));
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(isOneLineHint("tovrin-cli", refused.err)) << refused.err;
    EXPECT_NE(refused.err.find("not written to a terminal"), std::string::npos);
    EXPECT_EQ(tovrin({"encrypt", "-k", "1", "--force", path("in.txt")}, testing_support::withOutputTo(screen)).status,
              0);
    EXPECT_EQ(tovrin({"decrypt", "-k", "1", path("in.txt")}, testing_support::withOutputTo(screen)).status, 0);
    // Closed only after the last run: without this side open, writes to the terminal would fail.
    close(terminal);
}
#endif

// --- Help and version.

TEST_F(TovrinCli, HelpAndVersion)
{
    const ProcessResult help = tovrin({"--help"});
    EXPECT_EQ(help.status, 0);
    // Only the beginning is compared, so the rest of the help can change without touching this
    // test.
    EXPECT_TRUE(help.out.starts_with("Usage: tovrin-cli encrypt"));
    EXPECT_EQ(help.err, "");
    // Help wins over the missing key: encrypt without one is otherwise a usage error.
    EXPECT_EQ(tovrin({"encrypt", "-h"}).out, help.out);
    const ProcessResult version = tovrin({"--version"});
    EXPECT_EQ(version.status, 0);
    // The number is spelled out here, so a new version of the program needs this line changed with
    // it.
    EXPECT_EQ(version.out, "tovrin-cli 1.0.1.24\n");
}

#ifndef _WIN32 // /bin/sh, /dev/full and a closed descriptor
// What cannot be written fails the program, as for cat: the text of --help and --version too.
struct UnwrittenOutputCase
{
    const char *name;
    std::vector<std::string> arguments;
    // Goes into the script unquoted, so that the shell acts on it: ">&-" closes standard output,
    // and ">/dev/full" makes writes fail for lack of space.
    const char *redirection; // of the shell that starts the program
    // The system's own words for the error, without the full stop that the program's message adds.
    const char *reason;
};

// Not built on TovrinCli, so the test makes a temporary folder of its own.
class UnwrittenOutput : public testing::TestWithParam<UnwrittenOutputCase>
{
};

TEST_P(UnwrittenOutput, FailsWithTheReason)
{
    const UnwrittenOutputCase &row = GetParam();
    TemporaryFolder folder;
    writeBytes(folder.path() + "/in.txt", "text\r\n");
    // The word "sh" becomes $0 and the folder $1. After cd, shift drops the folder, and "$@" is
    // the program with the row's arguments, so spaces in paths do no harm. For {"--help"} and
    // ">&-" the shell runs the program with --help and its output closed. The cd lets a row say
    // plain "in.txt", but kProgram must then be a path that still holds in another folder.
    std::vector<std::string> arguments{"-c", "cd \"$1\" && shift && \"$@\" " + std::string(row.redirection), "sh",
                                       folder.path(), kProgram};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    const ProcessResult result = runProcess("/bin/sh", arguments);
    // The program is the script's last command, so the shell's status is the program's.
    EXPECT_EQ(result.status, 1);
    // The s suffix makes a std::string, without which + could not join the literal and row.reason.
    EXPECT_EQ(result.err, "tovrin-cli: standard output: Stream write error: "s + row.reason + ".\n");
}

// Help and version each meet both failures. The last row sends deciphered text with converted line
// ends to the full device, so ordinary output is held to the same message.
INSTANTIATE_TEST_SUITE_P(
    Table, UnwrittenOutput,
    testing::Values(UnwrittenOutputCase{"HelpToAFullDisk", {"--help"}, ">/dev/full", "No space left on device"},
                    UnwrittenOutputCase{"VersionToAFullDisk", {"--version"}, ">/dev/full", "No space left on device"},
                    UnwrittenOutputCase{"HelpToAClosedOutput", {"--help"}, ">&-", "Bad file descriptor"},
                    UnwrittenOutputCase{"VersionToAClosedOutput", {"--version"}, ">&-", "Bad file descriptor"},
                    UnwrittenOutputCase{"DecryptedLfTextToAFullDisk",
                                        {"decrypt", "-k", "1", "--line-ends", "lf", "in.txt"},
                                        ">/dev/full",
                                        "No space left on device"}),
    [](const testing::TestParamInfo<UnwrittenOutputCase> &row) { return std::string(row.param.name); });
#endif

} // namespace
} // namespace tovrin_cli_test
