// tovrin-cli's keys: from -k and --key-file, converted and refused as the windows do, with their messages.

#include "tests/tovrin/cli/cli_test_support.h"

namespace tovrin_cli_test {
namespace {

// --- Keys: the windows' conversion and messages.

struct KeyCase
{
    const char *name;
    const char *keyText;
    std::int32_t keyValue;
};

class AcceptedKeys : public TovrinCli, public testing::WithParamInterface<KeyCase>
{
};

TEST_P(AcceptedKeys, EncipherWithTheKeysLow16Bits)
{
    const std::string plain = "Attack at dawn, said the general.\r\nNo reply came back.\r\n";
    writeBytes(path("in.txt"), plain);
    const ProcessResult result = tovrin({"encrypt", "-k", GetParam().keyText, path("in.txt")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, cipherAsTheWindow(plain, tovrin::sixteenBitKey(GetParam().keyValue), true).bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, AcceptedKeys,
                         testing::Values(KeyCase{"Decimal", "12345", 12345}, KeyCase{"LeadingSpaces", "   77", 77},
                                         KeyCase{"Plus", "+9", 9}, KeyCase{"Negative", "-1", -1},
                                         KeyCase{"BeyondSixteenBits", "65578", 65578}, KeyCase{"Dollar", "$1F", 0x1F},
                                         KeyCase{"ZeroX", "0xBEEF", 0xBEEF}, KeyCase{"EightHexDigits", "xFFFFFFFF", -1},
                                         KeyCase{"LeadingZeros", "000000000042", 42}),
                         [](const testing::TestParamInfo<KeyCase> &row) { return std::string(row.param.name); });

struct BadKeyCase
{
    const char *name;
    std::string keyText;
    std::string message;
};

class RejectedKeys : public TovrinCli, public testing::WithParamInterface<BadKeyCase>
{
};

TEST_P(RejectedKeys, FailWithTheWindowsMessageAndWriteNothing)
{
    writeBytes(path("in.txt"), "some text\r\n");
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "--key-file" : "-k");
        writeBytes(path("key"), GetParam().keyText + "\n");
        const ProcessResult result =
            fromFile ? tovrin({"encrypt", "--key-file", path("key"), "-o", path("out.vkf"), path("in.txt")})
                     : tovrin({"encrypt", "-k", GetParam().keyText, "-o", path("out.vkf"), path("in.txt")});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "tovrin-cli: " + GetParam().message + "\n");
        EXPECT_FALSE(exists(path("out.vkf")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RejectedKeys,
    testing::Values(BadKeyCase{"Empty", "", "Key value is bad. Retype key."},
                    BadKeyCase{"SpacesOnly", "   ", "'   ' is not a valid integer value."},
                    BadKeyCase{"TrailingSpace", "12 ", "'12 ' is not a valid integer value."},
                    BadKeyCase{"Word", "secret", "'secret' is not a valid integer value."},
                    BadKeyCase{"BeyondTheRange", "2147483648", "'2147483648' is not a valid integer value."},
                    BadKeyCase{"NineHexDigits", "$123456789", "'$123456789' is not a valid integer value."},
                    // A key that would move a terminal's cursor is shown harmless.
                    BadKeyCase{"ControlCharacters", "1\x1b[2J", "'1?[2J' is not a valid integer value."}),
    [](const testing::TestParamInfo<BadKeyCase> &row) { return std::string(row.param.name); });

TEST_F(TovrinCli, KeyFileGivesItsFirstLineOnly)
{
    writeBytes(path("in.txt"), "The quick brown fox\r\n");
    writeBytes(path("key"), "4242\r\nnot part of the key\n");
    const ProcessResult result = tovrin({"encrypt", "--key-file", path("key"), path("in.txt")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, cipherAsTheWindow("The quick brown fox\r\n", 4242, true).bytes);
}

TEST_F(TovrinCli, KeyFileMayBeStandardInputOrAPipe)
{
    writeBytes(path("in.txt"), "The quick brown fox\r\n");
    const ProcessResult result =
        tovrin({"decrypt", "--key-file", "-", path("in.txt")}, testing_support::withInput("977\n"));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, cipherAsTheWindow("The quick brown fox\r\n", 977, false).bytes);
#ifndef _WIN32 // no FIFOs in Windows' folders
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        writeBytes(path("fifo"), "977");
        _exit(0);
    }
    const ProcessResult throughFifo = tovrin({"decrypt", "--key-file", path("fifo"), path("in.txt")});
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(throughFifo.out, result.out);
#endif
}

// The key file is standard input under any of its names; the text then has nowhere else to come from.
TEST_F(TovrinCli, KeyFileThatIsStandardInputUnderAnotherNameCannotAlsoGiveTheText)
{
#ifdef _WIN32
    for (const char *name : {"-"}) { // Windows has no other names for it
#else
    for (const char *name : {"-", "/dev/stdin", "/dev/fd/0"}) {
#endif
        SCOPED_TRACE(name);
        const ProcessResult result =
            tovrin({"encrypt", "--key-file", name}, testing_support::withInput("123\nsecret text\n"));
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(isOneLineHint("tovrin-cli", result.err)) << result.err;
        EXPECT_NE(result.err.find("standard input cannot hold both the key and the text"), std::string::npos);
    }
}

#ifndef _WIN32 // a FIFO that stays open: none on Windows
// Reading stops at the key's line end: a pipe that stays open after it does not keep the program waiting.
TEST_F(TovrinCli, KeyFileIsReadOnlyUpToItsFirstLineEnd)
{
    writeBytes(path("in.txt"), "text\r\n");
    ASSERT_EQ(mkfifo(path("key").c_str(), 0600), 0);
    const int keyPipe = open(path("key").c_str(), O_RDWR); // a writer that stays
    ASSERT_GE(keyPipe, 0);
    ASSERT_EQ(write(keyPipe, "42\n", 3), 3);
    const ProcessResult result =
        runProcess("/usr/bin/timeout", {"20", kProgram, "encrypt", "--key-file", path("key"), path("in.txt")});
    close(keyPipe);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, cipherAsTheWindow("text\r\n", 42, true).bytes);
}
#endif

TEST_F(TovrinCli, MissingKeyFileIsAFileError)
{
    writeBytes(path("in.txt"), "x\r\n");
    const ProcessResult result = tovrin({"encrypt", "--key-file", path("nokey"), path("in.txt")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tovrin-cli: Cannot open file " + path("nokey") + ": No such file or directory.\n");
    EXPECT_EQ(result.out, "");
}

} // namespace
} // namespace tovrin_cli_test
