// tovrin-cli encrypt and decrypt: the bytes the window saves, on texts of every shape and size, its line ends,
// its inputs and the names of its results in a folder, and the plain side in other text encodings.

#include "tests/tovrin/cli/cli_test_support.h"

namespace tovrin_cli_test {
namespace {

// --- Results.

TEST_F(TovrinCli, EncryptAndDecryptGiveWhatTheWindowSavesOnRandomTexts)
{
    // A fixed seed, so that a round that fails can be run again with the same text and key.
    std::mt19937 random(7);
    for (int round = 0; round < 12; ++round) {
        // Every byte value but zero, line breaks of all three kinds, and lines from empty to several blocks of
        // the cipher long; a zero ends the text in some of them.
        std::string alphabet;
        for (int byte = 1; byte < 256; ++byte)
            alphabet += static_cast<char>(byte);
        // The alphabet holds CR and LF too, so the text breaks inside the drawn lines as well. At
        // least one line is drawn and it ends with a break, so the file is not empty and the
        // remainder by its size below is defined.
        std::string file = randomText(random, 1 + random() % 300, random() % 2 ? 100 : 3000, alphabet);
        // Rounds 3, 7 and 11 get the zero. It goes in before an existing byte, so something
        // follows it that must be left unread.
        if (round % 4 == 3)
            file.insert(random() % file.size(), 1, '\0');
        // The cast keeps the low 16 bits of the draw, so a key may be anything from 0 to 65535.
        const auto key = static_cast<std::uint16_t>(random());
        writeBytes(path("in"), file);
        // Both directions take the same file. Decrypt therefore works on bytes that no encrypt
        // wrote, and its result may hold zeros, for which the expected bytes come in the stored
        // form with a trailer.
        for (const bool encrypt : {true, false}) {
            SCOPED_TRACE("round " + std::to_string(round) + (encrypt ? " encrypt" : " decrypt"));
            const Expected expected = cipherAsTheWindow(file, key, encrypt);
            const ProcessResult result =
                tovrin({encrypt ? "encrypt" : "decrypt", "-k", std::to_string(key), path("in")});
            EXPECT_EQ(result.status, 0);
            // Compared inside EXPECT_TRUE, so that a mismatch does not print two texts of up to
            // several hundred kilobytes.
            EXPECT_TRUE(result.out == expected.bytes);
            // Nothing is said of the lines; only a text that ends at a zero byte is noted.
            if (file.find('\0') == std::string::npos)
                EXPECT_EQ(result.err, "");
            else
                EXPECT_EQ(result.err, "tovrin-cli: " + path("in") + ": its text ends at a zero byte (byte " +
                                          std::to_string(file.find('\0')) +
                                          ") that no trailer of Tovrin's follows; what comes after it is not read.\n");
        }
    }
}

// Texts of several megabytes go through in blocks on several threads, and a line longer than a block piece by
// piece: the result is the same as for the whole text at once.
struct LargeCase
{
    const char *name;
    // Also the seed of the row's text, so rows with different counts draw different texts.
    std::size_t lines;
    // The upper bound of a line's length in bytes; the lengths are drawn from 0 up to it.
    std::size_t longest;
};

// The parameter comes through WithParamInterface because TovrinCli is already a testing::Test, and
// TestWithParam would bring in a second one. The fixture is made anew for each row, and with it
// the folder.
class LargeTexts : public TovrinCli, public testing::WithParamInterface<LargeCase>
{
};

TEST_P(LargeTexts, GiveTheSameBytesAsTheWholeText)
{
    std::mt19937 random(static_cast<unsigned>(GetParam().lines));
    // kProse has no CR or LF, so here the line breaks are just those randomText puts after its
    // lines, and a long line stays whole.
    const std::string file = randomText(random, GetParam().lines, GetParam().longest, kProse);
    writeBytes(path("in.txt"), file);
    for (const bool encrypt : {true, false}) {
        SCOPED_TRACE(encrypt ? "encrypt" : "decrypt");
        const ProcessResult result = tovrin({encrypt ? "encrypt" : "decrypt", "-k", "31337", path("in.txt")});
        EXPECT_EQ(result.status, 0);
        // The expected bytes are worked out in the test's own process from the whole text in
        // memory, with no blocks or threads, so they do not depend on how the program cuts its
        // input.
        EXPECT_TRUE(result.out == cipherAsTheWindow(file, 31337, encrypt).bytes);
    }
}

// With lengths averaging half the bound, the rows come to about 4, 8 and 4.5 million bytes: 200000
// lines of some 20 bytes, 40 of some 200000 and 3 of some 1500000.
INSTANTIATE_TEST_SUITE_P(Table, LargeTexts,
                         testing::Values(LargeCase{"ManyShortLines", 200000, 40},
                                         LargeCase{"LinesAroundTheBlockSize", 40, 400000},
                                         LargeCase{"LinesOfMegabytes", 3, 3000000}),
                         [](const testing::TestParamInfo<LargeCase> &row) { return std::string(row.param.name); });

// --- Line ends of the result.

struct LineEndsCase
{
    const char *name;
    Pieces plain; // the original text's pieces between line breaks, as an area holds them
    // Put between the key and the input's name on decrypt's command line.
    std::vector<std::string> options;
    std::string deciphered; // what decrypt writes
    int status;
    // An empty string means that standard error must stay empty. The first "@" is the one
    // replaced, so a text may name the input once.
    std::string says; // on standard error, "@" standing for the input's name
};

class LineEnds : public TovrinCli, public testing::WithParamInterface<LineEndsCase>
{
};

// The text enciphered as the window saves it, then deciphered with the row's options.
TEST_P(LineEnds, OfTheDecipheredText)
{
    const LineEndsCase &row = GetParam();
    // The pieces are first stored as a file, then opened and enciphered line by line. A last empty
    // piece stands for a final line break and adds no line, so {"one", "two", ""} and {"one",
    // "two"} both give two enciphered lines, each with a line break after it.
    writeBytes(path("text.vkf"), cipherAsTheWindow(storedFile(row.plain), 4321, true).bytes);
    std::vector<std::string> arguments{"decrypt", "-k", "4321"};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    arguments.push_back(path("text.vkf"));
    const ProcessResult result = tovrin(arguments);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.out, row.deciphered);
    std::string says = row.says;
    // The folder's name differs from run to run, so the path can be filled in only here and not in
    // the table.
    if (const std::size_t at = says.find('@'); at != std::string::npos)
        says.replace(at, 1, path("text.vkf"));
    EXPECT_EQ(result.err, says);
}

// The rows with "x\ny" show why an LF inside a line matters. The two lines "x\ny" and "z" are
// written as "x\ny\nz\n", which reads back as three. By default that is a note and status 0; with
// --strict it is status 1 and no output. A CR inside a line does no such harm with LF ends: "c\r"
// becomes "c\r\n" and draws no message.
INSTANTIATE_TEST_SUITE_P(
    Table, LineEnds,
    testing::Values(LineEndsCase{"CrLfByDefault", {"one", "two", ""}, {}, "one\r\ntwo\r\n", 0, ""},
                    LineEndsCase{"CrLfAsAsked", {"one", "two", ""}, {"--line-ends=crlf"}, "one\r\ntwo\r\n", 0, ""},
                    LineEndsCase{
                        "LfGivesTheUnixTextBack", {"one", "", "two", ""}, {"--line-ends", "lf"}, "one\n\ntwo\n", 0, ""},
                    LineEndsCase{"LfEndsTheLastLineToo", {"one", "two"}, {"--line-ends", "lf"}, "one\ntwo\n", 0, ""},
                    LineEndsCase{"LfKeepsZeroAndCrBytesInTheirLines",
                                 {"a\0b"s, "c\r", "\rd", ""},
                                 {"--line-ends", "lf"},
                                 "a\0b\nc\r\n\rd\n"s,
                                 0,
                                 ""},
                    LineEndsCase{"LfConvertsTheText",
                                 {"\xEF\xF0\xE8\xE2\xE5\xF2", ""}, // "привет" in Windows-1251
                                 {"--line-ends", "lf", "--text-encoding", "utf-8", "--code-page", "1251"},
                                 "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n",
                                 0,
                                 ""},
                    LineEndsCase{"LfLineWithAnLfByteIsNoted",
                                 {"x\ny", "z", ""},
                                 {"--line-ends", "lf"},
                                 "x\ny\nz\n",
                                 0,
                                 "tovrin-cli: @: 1 line of the result holds an LF byte, which a text with LF "
                                 "line ends cannot keep: such a line will read back as two.\n"},
                    LineEndsCase{"LfLineWithAnLfByteIsRefusedWhenStrict",
                                 {"x\ny", "z", ""},
                                 {"--line-ends", "lf", "--strict"},
                                 "",
                                 1,
                                 "tovrin-cli: @: 1 line of the result holds an LF byte, which a text with LF "
                                 "line ends cannot keep; nothing written (--strict)\n"
                                 "tovrin-cli: nothing written to standard output (--strict)\n"}),
    [](const testing::TestParamInfo<LineEndsCase> &row) { return std::string(row.param.name); });

// With no file named and with "-" the program must give the same bytes. The input's last line has
// no line break, yet the expected result ends with CR LF, since the cipher's result has one after
// every line.
TEST_F(TovrinCli, ReadsStandardInputWithoutAFileOrForDash)
{
    const std::string plain = "line one\nline two";
    const std::string expected = cipherAsTheWindow(plain, 5, true).bytes;
    EXPECT_EQ(tovrin({"encrypt", "-k", "5"}, testing_support::withInput(plain)).out, expected);
    EXPECT_EQ(tovrin({"encrypt", "-k", "5", "-"}, testing_support::withInput(plain)).out, expected);
}

// The dash takes its place in the order of the arguments. The inputs are enciphered apart and not
// as one joined text: "first file" gets a line break of its own before "middle" begins, so the
// expected output is three results set end to end.
TEST_F(TovrinCli, SeveralInputsToStandardOutputFollowEachOther)
{
    writeBytes(path("a"), "first file");
    writeBytes(path("b"), "second\r\nfile\r\n");
    const ProcessResult result =
        tovrin({"encrypt", "-k", "8", path("a"), "-", path("b")}, testing_support::withInput("middle"));
    EXPECT_EQ(result.out, cipherAsTheWindow("first file", 8, true).bytes + cipherAsTheWindow("middle", 8, true).bytes +
                              cipherAsTheWindow("second\r\nfile\r\n", 8, true).bytes);
}

#ifndef _WIN32 // other users through setpriv, and their limits through /bin/sh
// A user allowed few processes gets fewer threads, and the same result.
TEST_F(TovrinCli, FewerThreadsThanWantedGiveTheSameResult)
{
    // mkdtemp makes the folder for its owner alone. The program runs below as user 65534, who must
    // be able to enter the folder and create the result in it.
    ASSERT_EQ(chmod(m_folder.path().c_str(), 0777), 0);
    std::mt19937 random(13);
    writeBytes(path("in.txt"), randomText(random, 20000, 80, kProse));
    // Set outright, so that the other user can read the input whatever the umask was when it was
    // written.
    ASSERT_EQ(chmod(path("in.txt").c_str(), 0644), 0);
    // The limit on processes counts a user's threads too, but does not hold root back, hence the
    // change of user. That change itself needs privileges, which the test must have.
    std::vector<std::string> limits{"ulimit -u 1", "ulimit -u 3"};
#ifndef __SANITIZE_ADDRESS__ // which reserves more address space at start than this allows
    // Counted in KiB, so about 49 MiB of address space for the whole program. The stack of a new
    // thread is taken from it, so starting threads can fail here for want of memory instead of a
    // process slot.
    limits.push_back("ulimit -v 50000");
#endif
    for (const std::string &limit : limits) {
        SCOPED_TRACE(limit);
        // Removes the result of the limit before, so that it cannot pass for this one's. In the
        // first round there is nothing to remove and the failure is ignored.
        unlink(path("out.vkf").c_str());
        // The "sh" after the script becomes $0, which makes the program $1 and the folder $2. The
        // exec puts the program in the shell's own process: under "ulimit -u 1" the shell could
        // not start another one for it.
        const ProcessResult result = runProcess(
            "/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sh", "-c",
                                 std::string(limit) + R"(; exec "$1" encrypt -k 5 -o "$2/out.vkf" "$2/in.txt")", "sh",
                                 kProgram, m_folder.path()});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(readBytes(path("out.vkf")) == cipherAsTheWindow(readBytes(path("in.txt")), 5, true).bytes);
        // The input and the result must be the only names left, so a run short of threads may
        // leave no partial or temporary file behind.
        EXPECT_EQ(namesIn(m_folder.path()), (std::vector<std::string>{"in.txt", "out.vkf"}));
    }
}
#endif

struct FolderCase
{
    const char *name;
    // Also decides the direction of the expected bytes, by comparison with "encrypt".
    const char *command;
    std::vector<std::string> inputs;
    // In the order of the inputs: outputs[i] is the name expected for inputs[i], so both lists
    // need the same length.
    std::vector<std::string> outputs;
};

class OutputFolder : public TovrinCli, public testing::WithParamInterface<FolderCase>
{
};

TEST_P(OutputFolder, NamesEachResultAfterItsInput)
{
    // Inputs and results get a folder each, since in some rows a result has the very name of its
    // input, as "plain.txt" does.
    std::filesystem::create_directory(path("in"));
    std::filesystem::create_directory(path("out"));
    std::vector<std::string> arguments{GetParam().command, "-k", "2024", "-o", path("out")};
    for (const std::string &input : GetParam().inputs) {
        // The contents hold the input's name, so two results written under each other's names
        // would be noticed. The decrypt rows get this plain text too: it is deciphered like any
        // other bytes, and the expected bytes are built the same way.
        writeBytes(path("in/" + input), "contents of " + input + "\r\n");
        arguments.push_back(path("in/" + input));
    }
    const ProcessResult result = tovrin(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    // namesIn returns sorted names, while the outputs must keep the order of the inputs for the
    // loop below, so a copy is sorted. Comparing whole lists also catches a file too many.
    std::vector<std::string> sorted = GetParam().outputs;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(namesIn(path("out")), sorted);
    for (std::size_t i = 0; i < GetParam().inputs.size(); ++i) {
        const std::string &input = GetParam().inputs[i];
        EXPECT_EQ(readBytes(path("out/" + GetParam().outputs[i])),
                  cipherAsTheWindow("contents of " + input + "\r\n", 2024, std::string(GetParam().command) == "encrypt")
                      .bytes);
    }
}

// The ending is added after an existing one, so "b.doc" becomes "b.doc.vkf". The input named just
// ".vkf" keeps its name, as taking the ending off would leave none.
INSTANTIATE_TEST_SUITE_P(
    Table, OutputFolder,
    testing::Values(FolderCase{"EncryptAddsVkf", "encrypt", {"a.txt", "b.doc"}, {"a.txt.vkf", "b.doc.vkf"}},
                    FolderCase{"EncryptOfOneFileIntoAFolder", "encrypt", {"note"}, {"note.vkf"}},
                    FolderCase{"DecryptTakesVkfOff", "decrypt", {"a.txt.vkf", "b.vkf"}, {"a.txt", "b"}},
                    FolderCase{"DecryptTakesVkfOffInAnyCase", "decrypt", {"LETTER.VKF"}, {"LETTER"}},
                    FolderCase{"DecryptKeepsOtherNames", "decrypt", {"plain.txt", ".vkf"}, {"plain.txt", ".vkf"}}),
    [](const testing::TestParamInfo<FolderCase> &row) { return std::string(row.param.name); });

// Texts written for this test, enciphered and deciphered as a user would: through a pipe, and through a file.
TEST_F(TovrinCli, EncryptThenDecryptGivesTheTextBack)
{
    // The lines end with CR LF because decrypt writes those by default; a text with LF ends would
    // not come back byte for byte.
    std::string text;
    for (int line = 0; line < 300; ++line)
        text += "Line " + std::to_string(line) + " of a letter that goes on for a while, as letters do.\r\n";
    writeBytes(path("letter.txt"), text);
    for (const std::string key : {"4242", "12345", "-7", "$BEEF"}) {
        SCOPED_TRACE(key);
#ifdef _WIN32
        // No POSIX shell to join them: one program's output is piped to the other's input here.
        const ProcessResult enciphered = tovrin({"encrypt", "-k", key, path("letter.txt")});
        // This holds the status and messages of decrypt alone. If encrypt fails here, it shows in
        // the text that comes back.
        const ProcessResult piped = tovrin({"decrypt", "-k", key}, testing_support::withInput(enciphered.out));
#else
        // The program is $0, the key $1 and the file $2. The shell does not expand a value it has
        // just put in, so the key "$BEEF" reaches the program as written. The status is that of
        // decrypt, the last in the pipe, but both programs write to the same standard error, so a
        // message from either one fails the test.
        const ProcessResult piped =
            runProcess("/bin/sh", {"-c", "\"$0\" encrypt -k \"$1\" \"$2\" | \"$0\" decrypt -k \"$1\"", kProgram, key,
                                   path("letter.txt")});
#endif
        EXPECT_EQ(piped.status, 0);
        EXPECT_EQ(piped.err, "");
        EXPECT_TRUE(piped.out == text);

        // Clears the result of the key before. For the first key there is no such file, and remove
        // just returns false.
        std::filesystem::remove(path("letter.txt.vkf"));
        ASSERT_EQ(tovrin({"encrypt", "-k", key, "-o", path("letter.txt.vkf"), path("letter.txt")}).status, 0);
        const ProcessResult fromFile = tovrin({"decrypt", "-k", key, path("letter.txt.vkf")});
        EXPECT_EQ(fromFile.err, "");
        EXPECT_TRUE(fromFile.out == text);
    }
    // A Russian text in UTF-8, stored in Windows-1251.
    const std::string russian = "Мороз и солнце; день чудесный!\r\nЕщё ты дремлешь, друг прелестный?\r\n";
    writeBytes(path("ru.txt"), russian);
    // Many keys are tried because the enciphered bytes differ with the key, and whether they need
    // a trailer to be read back differs with them. The text must survive either way.
    for (int key = 1; key < 40; ++key) {
#ifdef _WIN32
        const std::string k = std::to_string(key);
        const ProcessResult enciphered =
            tovrin({"encrypt", "-k", k, "--text-encoding", "utf-8", "--code-page", "1251", path("ru.txt")});
        const ProcessResult piped = tovrin({"decrypt", "-k", k, "--text-encoding", "utf-8", "--code-page", "1251"},
                                           testing_support::withInput(enciphered.out));
#else
        const ProcessResult piped =
            runProcess("/bin/sh", {"-c",
                                   "\"$0\" encrypt -k \"$1\" --text-encoding utf-8 --code-page 1251 \"$2\" | "
                                   "\"$0\" decrypt -k \"$1\" --text-encoding utf-8 --code-page 1251",
                                   kProgram, std::to_string(key), path("ru.txt")});
#endif
        // An empty standard error also shows that no character was lost to the code page. ASSERT
        // stops at the first key that fails, and the message names it.
        ASSERT_EQ(piped.err, "") << key;
        ASSERT_EQ(piped.out, russian) << key;
    }
}

// --- Text encodings.

TEST_F(TovrinCli, TextEncodingConvertsThePlainSideOnly)
{
    const std::string utf8Text =
        "Съешь же ещё этих мягких булок,\nда выпей чаю — 100 ₽\n";
    // The lines are given as they are enciphered: in Windows-1251, without their line breaks, and
    // with "?" where "₽" stood. A key clean for the UTF-8 bytes could still call for a trailer
    // here.
    const std::uint16_t key =
        cleanKey({cp1251("Съешь же ещё этих мягких булок,"), cp1251("да выпей чаю — 100 ₽")}, 777);
    const std::string keyText = std::to_string(key);
    writeBytes(path("in.txt"), utf8Text);
    const ProcessResult encrypted = tovrin({"encrypt", "-k", keyText, "--text-encoding", "utf-8", "--code-page", "1251",
                                            "-o", path("out.vkf"), path("in.txt")});
    // "₽" is not in Windows-1251: a loss, so a failure, though the rest is written.
    EXPECT_EQ(encrypted.status, 1);
    EXPECT_EQ(encrypted.err, "tovrin-cli: " + path("in.txt") +
                                 ": 1 character that code page 1251 lacks became \"?\"; the rest is written, and the "
                                 "command fails (--lossy accepts such a loss)\n");
    // The file is there in spite of status 1. The expected bytes are enciphered from the converted
    // text, so the conversion comes before the cipher and the enciphered side is left alone.
    EXPECT_EQ(readBytes(path("out.vkf")), cipherAsTheWindow(cp1251(utf8Text), key, true).bytes);
    // The result of the run above is still there under this name, hence -f.
    const ProcessResult lossy = tovrin({"encrypt", "-k", keyText, "--text-encoding", "utf-8", "--code-page", "1251",
                                        "--lossy", "-f", "-o", path("out.vkf"), path("in.txt")});
    EXPECT_EQ(lossy.status, 0);
    EXPECT_EQ(lossy.err,
              "tovrin-cli: " + path("in.txt") + ": 1 character that code page 1251 lacks became \"?\" (--lossy)\n");
    EXPECT_EQ(readBytes(path("out.vkf")), cipherAsTheWindow(cp1251(utf8Text), key, true).bytes);
    EXPECT_EQ(tovrin({"encrypt", "-k", keyText, "--text-encoding", "utf-8", "--code-page", "1251", "--strict", "-f",
                      "-o", path("strict.vkf"), path("in.txt")})
                  .status,
              1);
    // No earlier run used this name, so its absence shows that the strict run wrote nothing.
    EXPECT_FALSE(exists(path("strict.vkf")));

    const ProcessResult decrypted =
        tovrin({"decrypt", "-k", keyText, "--text-encoding", "UTF8", "--code-page", "1251", path("out.vkf")});
    EXPECT_EQ(decrypted.status, 0) << decrypted.err;
    // Two things do not come back as they were: the "₽" lost to the code page stays "?", and the
    // LF line ends are now CR LF.
    EXPECT_EQ(decrypted.out, "Съешь же ещё этих мягких булок,\r\nда выпей чаю — 100 ?\r\n");
}

// A zero byte in a converted plain text is a character of it that the text part cannot hold: it ends the text, and
// what comes after it is lost.
TEST_F(TovrinCli, ZeroByteInAConvertedTextIsALoss)
{
    // The suffix s makes a std::string of the full length; a plain literal would end at the zero.
    // The offset in the messages counts from 0: "first" takes 0 to 4, the LF 5 and "sec" 6 to 8,
    // so the zero is byte 9.
    writeBytes(path("in.txt"), "first\nsec\0ond\nthird\n"s);
    // The text ends at the zero, so "first" and "sec" are the lines that get enciphered and must
    // suit the key.
    const std::uint16_t key = cleanKey({"first", "sec"}, 5);
    const std::string keyText = std::to_string(key);
    // The part both messages share; what follows it depends on whether --lossy accepts the loss.
    const std::string says = "tovrin-cli: " + path("in.txt") +
                             ": a zero byte (byte 9 of the text in code page 1252) ends its text; what comes after "
                             "it is not read";
    const ProcessResult lost = tovrin({"encrypt", "-k", keyText, "--text-encoding", "utf-8", "--code-page", "1252",
                                       "-o", path("out.vkf"), path("in.txt")});
    EXPECT_EQ(lost.status, 1);
    EXPECT_EQ(lost.err, says + "; the rest is written, and the command fails (--lossy accepts such a loss)\n");
    EXPECT_EQ(readBytes(path("out.vkf")), cipherAsTheWindow("first\r\nsec", key, true).bytes);
    const ProcessResult lossy = tovrin(
        {"encrypt", "-k", keyText, "--text-encoding", "utf-8", "--code-page", "1252", "--lossy", path("in.txt")});
    EXPECT_EQ(lossy.status, 0);
    EXPECT_EQ(lossy.err, says + " (--lossy)\n");
    EXPECT_EQ(lossy.out, cipherAsTheWindow("first\r\nsec", key, true).bytes);
    // Read as a stored text, the same file is one of another program, as the window opens it: a note alone.
    const ProcessResult plain = tovrin({"encrypt", "-k", keyText, path("in.txt")});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "tovrin-cli: " + path("in.txt") +
                             ": its text ends at a zero byte (byte 9) that no trailer of Tovrin's follows; what comes "
                             "after it is not read.\n");
}

TEST_F(TovrinCli, TextEncodingsOtherThanUtf8GoBothWays)
{
    // UTF-16 with its byte-order mark: the zero bytes of its ASCII characters are no ends of the text.
    const std::string utf16 = "\xFF\xFE"
                              "H\0i\0\n\0\x16\x04\x15\x04\n\0"s; // "Hi", "ЖЕ"
    // The second line is "ЖЕ" in Windows-1251, one byte for each letter, as the cipher gets it.
    const std::string keyText = std::to_string(cleanKey({"Hi", "\xC6\xC5"}, 3));
    writeBytes(path("in.txt"), utf16);
    ASSERT_EQ(tovrin({"encrypt", "-k", keyText, "--text-encoding", "utf-16", "--code-page", "1251", "-o", path("x.vkf"),
                      path("in.txt")})
                  .status,
              0);
    // The byte-order mark tells how to read the file and is no part of the text, so the expected
    // line begins with "Hi".
    EXPECT_EQ(readBytes(path("x.vkf")), cipherAsTheWindow("Hi\n\xC6\xC5\n", std::stoi(keyText), true).bytes);
    const ProcessResult back =
        tovrin({"decrypt", "-k", keyText, "--text-encoding", "utf-16le", "--code-page", "1251", path("x.vkf")});
    // The result has no byte-order mark, and CR and LF take two bytes each like the other
    // characters.
    EXPECT_EQ(back.out, "H\0i\0\r\0\n\0\x16\x04\x15\x04\r\0\n\0"s);
}

// The two bytes 0xC3 0xA9 are "é" in UTF-8, but with no encoding named they must be enciphered as
// two separate bytes, with nothing converted and no loss possible.
TEST_F(TovrinCli, WithoutTextEncodingBytesPassAsTheyAre)
{
    writeBytes(path("in.txt"), "caf\xC3\xA9\r\n");
    EXPECT_EQ(tovrin({"encrypt", "-k", "3", path("in.txt")}).out, cipherAsTheWindow("caf\xC3\xA9\r\n", 3, true).bytes);
}

} // namespace
} // namespace tovrin_cli_test
