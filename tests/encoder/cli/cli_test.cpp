// encoder-cli run as a user runs it: its exit status, what it writes and what it says, for every way of calling
// it and every failure of a file.

#include "encoder/core/coding.h"
#include "platform/command/text_recoding.h"
#include "tests/encoder/cp1251_text.h"
#include "tests/support/run_process.h"
#include "tests/support/temporary_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <vector>

namespace {

using encoder_testing::cp1251;
using encoder_testing::utf8;
using testing_support::exists;
using testing_support::isOneLineHint;
using testing_support::namesIn;
using testing_support::ProcessResult;
using testing_support::readBytes;
using testing_support::runProcess;
using testing_support::TemporaryFolder;
using testing_support::writeBytes;
using namespace std::string_literals;

const std::string kProgram = ENCODER_CLI;

ProcessResult encoderCli(const std::vector<std::string> &arguments, const testing_support::ProcessOptions &options = {})
{
    return runProcess(kProgram, arguments, options);
}

// What the window gives for each line of a UTF-8 text typed into its field with the key typed into the key field:
// the field's characters in Windows-1251, coded, shown again as characters. Line ends stay as they are.
std::string codedAsTheWindow(const std::string &text, const std::string &key, bool encode)
{
    encoder::BuildAlphabetSquare();
    std::string result;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find('\n', from);
        std::string lineEnd = "\n";
        if (end == std::string::npos) {
            end = text.size();
            lineEnd.clear();
        }
        std::size_t messageEnd = end;
        if (!lineEnd.empty() && end > from && text[end - 1] == '\r') {
            --messageEnd;
            lineEnd = "\r\n";
        }
        const std::string message = cp1251(text.substr(from, messageEnd - from));
        result +=
            utf8(encode ? encoder::EncodeMessage(message, cp1251(key)) : encoder::DecodeMessage(message, cp1251(key))) +
            lineEnd;
        from = end + 1;
    }
    return result;
}

std::string randomLines(std::mt19937 &random, std::size_t lines, std::size_t longest)
{
    static const std::vector<std::string> pieces = {"а", "б", "в", "е", "ё", "Ё", "ж", "о", "п", "р", "с", "т", "я",
                                                    "Я", "Щ", " ", " ", " ", "a", "Z", "1", ",", ".", "—", "«", "»"};
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        const std::size_t length = random() % (longest + 1);
        for (std::size_t j = 0; j < length; ++j)
            text += pieces[random() % pieces.size()];
        text += random() % 4 == 0 ? "\r\n" : "\n";
    }
    return text;
}

class EncoderCli : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.valid()); }
    std::string path(const std::string &name) const { return m_folder / name; }

    TemporaryFolder m_folder;
};

struct UsageCase
{
    const char *name;
    std::vector<std::string> arguments; // "@" stands for the test's folder
    const char *says;
};

class UsageErrors : public EncoderCli, public testing::WithParamInterface<UsageCase>
{
};

TEST_P(UsageErrors, ExitWithStatus2AndAOneLineHint)
{
    writeBytes(path("in.txt"), "текст\n");
    writeBytes(path("key"), "ключ\n");
    std::vector<std::string> arguments;
    for (const std::string &argument : GetParam().arguments)
        arguments.push_back(argument.starts_with("@") ? path(argument.substr(1)) : argument);
    const auto before = namesIn(m_folder.path());
    const ProcessResult result = encoderCli(arguments, testing_support::withInput("с клавиатуры\n"));
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(isOneLineHint("encoder-cli", result.err)) << result.err;
    EXPECT_NE(result.err.find(GetParam().says), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(namesIn(m_folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsageErrors,
    testing::Values(
        UsageCase{"NoCommand", {}, "no command given"},
        UsageCase{"UnknownCommand", {"encrypt", "-k", "ключ"}, "unknown command 'encrypt'"},
        UsageCase{"UnknownOption", {"encode", "-k", "ключ", "--strict"}, "unknown option '--strict'"},
        UsageCase{"LineEndsOfNoKind", {"encode", "-k", "ключ", "--line-ends", "cr"}, "lf or crlf, not 'cr'"},
        UsageCase{"NoKey", {"encode", "@in.txt"}, "no key phrase given"},
        UsageCase{"KeyAndKeyFile", {"decode", "-k", "a", "--key-file", "@key"}, "give one"},
        UsageCase{"UnknownEncoding", {"encode", "-k", "a", "--encoding", "klingon"}, "unknown encoding 'klingon'"},
        UsageCase{"AmbiguousOption", {"encode", "--k", "a"}, "option '--k' is ambiguous: --key, --key-file"},
        UsageCase{"StandardInputTwice", {"encode", "-k", "a", "-", "-"}, "can be read only once"},
        UsageCase{"SeveralInputsIntoAFile",
                  {"encode", "-k", "a", "-o", "@in.txt", "@in.txt", "@key"},
                  "-o must name a folder"},
        UsageCase{"KeyAndTextBothOnStandardInput",
                  {"encode", "--key-file", "-"},
                  "cannot hold both the key phrase and the text"}),
    [](const testing::TestParamInfo<UsageCase> &row) { return std::string(row.param.name); });

TEST_F(EncoderCli, EachLineIsOneMessageCodedAsTheWindowCodesIt)
{
    std::mt19937 random(41);
    for (int round = 0; round < 30; ++round) {
        const std::string text = randomLines(random, 1 + random() % 40, 90);
        const std::string key = randomLines(random, 1, 12).substr(0, 10);
        const std::string phrase = key.substr(0, key.find_first_of("\r\n"));
        writeBytes(path("in.txt"), text);
        for (const bool encode : {true, false}) {
            SCOPED_TRACE("round " + std::to_string(round) + (encode ? " encode" : " decode"));
            // A phrase cut inside a character loses it, as the window's field would: --lossy lets it through.
            const ProcessResult result =
                encoderCli({encode ? "encode" : "decode", "--lossy", "-k", phrase, path("in.txt")});
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.out, codedAsTheWindow(text, phrase, encode));
        }
    }
}

struct LineEndCase
{
    const char *name;
    std::string text;
};

class LineEnds : public EncoderCli, public testing::WithParamInterface<LineEndCase>
{
};

TEST_P(LineEnds, StayAsTheyAre)
{
    writeBytes(path("in.txt"), GetParam().text);
    const ProcessResult result = encoderCli({"encode", "-k", "шифр", path("in.txt")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, codedAsTheWindow(GetParam().text, "шифр", true));
}

// Every line end LF or CR LF, as --line-ends asks; a last line without one stays so.
TEST_P(LineEnds, BecomeTheKindAskedFor)
{
    writeBytes(path("in.txt"), GetParam().text);
    std::string asLf = codedAsTheWindow(GetParam().text, "шифр", true);
    for (std::size_t at; (at = asLf.find("\r\n")) != std::string::npos;)
        asLf.erase(at, 1);
    std::string asCrLf;
    for (const char c : asLf)
        asCrLf += c == '\n' ? "\r\n" : std::string(1, c);
    for (const auto &[option, expected] : {std::pair{"--line-ends=lf", asLf}, std::pair{"--line-ends=crlf", asCrLf}}) {
        const ProcessResult result = encoderCli({"encode", "-k", "шифр", option, path("in.txt")});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, expected) << option;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LineEnds,
                         testing::Values(LineEndCase{"Lf", "первая\nвторая\n"},
                                         LineEndCase{"CrLf", "первая\r\nвторая\r\n"},
                                         LineEndCase{"NoFinalLineEnd", "первая\nвторая"},
                                         LineEndCase{"EmptyLines", "\n\nслово\n\n"},
                                         // A CR that no LF follows is part of its message.
                                         LineEndCase{"LoneCr", "один\rдва\nтри\r"}, LineEndCase{"Empty", ""}),
                         [](const testing::TestParamInfo<LineEndCase> &row) { return std::string(row.param.name); });

// Texts of several megabytes go through in blocks on several threads, and a line longer than a block piece by
// piece.
TEST_F(EncoderCli, LargeTextsGiveTheSameResultAsLineByLine)
{
    std::mt19937 random(43);
    for (const auto &[lines, longest] : {std::pair<std::size_t, std::size_t>{60000, 60}, {3, 1500000}}) {
        const std::string text = randomLines(random, lines, longest);
        writeBytes(path("in.txt"), text);
        const ProcessResult result = encoderCli({"encode", "-k", "длинный ключ", path("in.txt")});
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.out == codedAsTheWindow(text, "длинный ключ", true)) << lines << " lines";
    }
}

TEST_F(EncoderCli, DecodingTheCodeGivesTheLoweredMessageBack)
{
    const std::string text = "Встретимся у моста в пять\nПароль прежний\n";
    const ProcessResult coded = encoderCli({"encode", "-k", "Весна"}, testing_support::withInput(text));
    const ProcessResult back = encoderCli({"decode", "-k", "весна"}, testing_support::withInput(coded.out));
    EXPECT_EQ(back.out, "встретимся у моста в пять\nпароль прежний\n");
}

TEST_F(EncoderCli, Cp1251BytesPassWithoutConversion)
{
    const std::string text = cp1251("Тайна\nвклада\n");
#ifdef _WIN32
    const std::string key = "ключ"; // Windows gives arguments as characters, whatever the texts' encoding
#else
    const std::string key = cp1251("ключ");
#endif
    const ProcessResult result =
        encoderCli({"encode", "--encoding", "cp1251", "-k", key}, testing_support::withInput(text));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, cp1251(codedAsTheWindow("Тайна\nвклада\n", "ключ", true)));
}

TEST_F(EncoderCli, CharactersThatWindows1251LacksBecomeQuestionMarks)
{
    // One character of three bytes, one of four, a malformed byte: one "?" each. A byte-order mark at the start
    // is no character.
    const std::string text = "\xEF\xBB\xBFшах ♔ и 😀 мат \xFF!\n";
    // They are a loss: the command fails, but for --lossy, and writes what it coded either way.
    const std::string letterless = "encoder-cli: the key phrase holds no Russian letter or space: the text is left as "
                                   "it is, in small letters.\n";
    const ProcessResult result = encoderCli({"decode", "-k", "!"}, testing_support::withInput(text));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "шах ? и ? мат ?!\n");
    EXPECT_EQ(result.err, letterless + "encoder-cli: standard input: 3 characters that Windows-1251 lacks became "
                                       "\"?\"; the rest is written, and the command fails (--lossy accepts such a "
                                       "loss)\n");
    const ProcessResult lossy = encoderCli({"decode", "--lossy", "-k", "!"}, testing_support::withInput(text));
    EXPECT_EQ(lossy.status, 0);
    EXPECT_EQ(lossy.out, result.out);
    EXPECT_EQ(lossy.err,
              letterless +
                  "encoder-cli: standard input: 3 characters that Windows-1251 lacks became \"?\" (--lossy)\n");
}

// A key phrase that lost characters codes otherwise than the user meant: the same rule.
TEST_F(EncoderCli, KeyPhraseThatLosesCharactersFails)
{
    const ProcessResult result = encoderCli({"encode", "-k", "ключ♔"}, testing_support::withInput("тайна\n"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "encoder-cli: the key: 1 character that Windows-1251 lacks became \"?\"; the rest is "
                          "written, and the command fails (--lossy accepts such a loss)\n");
    EXPECT_EQ(encoderCli({"encode", "--lossy", "-k", "ключ♔"}, testing_support::withInput("тайна\n")).status, 0);
}

TEST_F(EncoderCli, AnyEncodingThatIcuKnows)
{
    // KOI8-R holds the Russian letters at other bytes than Windows-1251: "Тайна вклада", key "ключ".
    const std::string koi8 = "\xF4\xC1\xCA\xCE\xC1 \xD7\xCB\xCC\xC1\xC4\xC1\n";
#ifdef _WIN32
    const std::string key = "ключ"; // Windows gives arguments as characters, whatever the texts' encoding
#else
    const std::string key = "\xCB\xCC\xC0\xDE";
#endif
    const ProcessResult result =
        encoderCli({"encode", "--encoding", "koi8-r", "-k", key}, testing_support::withInput(koi8));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.size(), koi8.size());
    EXPECT_NE(result.out, koi8);
    const ProcessResult back =
        encoderCli({"decode", "--enc=KOI8-R", "-k", key}, testing_support::withInput(result.out));
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, "\xD4\xC1\xCA\xCE\xC1 \xD7\xCB\xCC\xC1\xC4\xC1\n"); // "тайна вклада"
}

class LongTextsInEncodings : public EncoderCli, public testing::WithParamInterface<const char *>
{
};

// A text of many blocks codes alike in every encoding: each line is coded as the window codes it, also where the
// encoding's line ends are not the byte 0x0A alone (UTF-16, UTF-32), so that lines cannot be found by that byte.
TEST_P(LongTextsInEncodings, CodeEachLineAsInWindows1251)
{
    encoder::BuildAlphabetSquare(); // as the program builds it
    std::mt19937 random(5);
    const std::string alphabet(encoder::Alphabet);
    std::string text; // in Windows-1251
    std::string expected;
    for (int line = 0; line < 30'000; ++line) {
        std::string message(5 + random() % 60, ' ');
        for (char &symbol : message)
            symbol = alphabet[random() % alphabet.size()];
        text += message + "\n";
        expected += encoder::EncodeMessage(message, cp1251("весна")) + "\n";
    }
    const auto inEncoding = [](const std::string &windows1251) {
        const auto recoder = platform::recoderFromCodePage(platform::CodePage::windows(1251), GetParam());
        std::string converted;
        recoder->convert(windows1251, converted);
        recoder->finish(converted);
        return converted;
    };
    writeBytes(path("key"), inEncoding(cp1251("весна\n")));
    writeBytes(path("text"), inEncoding(text));
    const ProcessResult result =
        encoderCli({"encode", "--encoding", GetParam(), "--key-file", path("key"), path("text")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out == inEncoding(expected)) << "the code differs in " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Encodings, LongTextsInEncodings,
                         testing::Values("UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "KOI8-R", "windows-1251"),
                         [](const testing::TestParamInfo<const char *> &row) {
                             std::string name = row.param;
                             std::erase(name, '-');
                             return name;
                         });

struct LetterlessKeyCase
{
    const char *name;
    const char *key;
    const char *says;
    const char *code; // of "Где ты, Оля? 7 дней!"
};

class LetterlessKeys : public EncoderCli, public testing::WithParamInterface<LetterlessKeyCase>
{
};

// Without a Russian letter in the key phrase the coding changes no letter; encoder-cli says so, and what it does.
TEST_P(LetterlessKeys, LeaveTheTextAndSaySo)
{
    for (const char *command : {"encode", "decode"}) {
        SCOPED_TRACE(command);
        const ProcessResult result =
            encoderCli({command, "-k", GetParam().key}, testing_support::withInput("Где ты, Оля? 7 дней!\n"));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "encoder-cli: " + std::string(GetParam().says) + ".\n");
        if (std::string(command) == "encode") {
            EXPECT_EQ(result.out, std::string(GetParam().code) + "\n");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LetterlessKeys,
    testing::Values(LetterlessKeyCase{"Empty", "",
                                      "the key phrase is empty: the text is left as it is, in small letters",
                                      "где ты, оля? 7 дней!"},
                    LetterlessKeyCase{"SpaceDigitsAndLatin", "42 no",
                                      "the key phrase holds no Russian letter: the letters and spaces of the text "
                                      "are left as they are, in small letters",
                                      "где тыы оляя   днейй"},
                    LetterlessKeyCase{"Punctuation", "?!",
                                      "the key phrase holds no Russian letter or space: the text is left as it is, in "
                                      "small letters",
                                      "где ты, оля? 7 дней!"}),
    [](const testing::TestParamInfo<LetterlessKeyCase> &row) { return std::string(row.param.name); });

TEST_F(EncoderCli, KeyFileGivesItsFirstLine)
{
    writeBytes(path("key"), "\xEF\xBB\xBFсекрет\r\nдругое\n");
    writeBytes(path("in.txt"), "сообщение\n");
    const ProcessResult result = encoderCli({"encode", "--key-file", path("key"), path("in.txt")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, codedAsTheWindow("сообщение\n", "секрет", true));
    const ProcessResult missing = encoderCli({"encode", "--key-file", path("nokey"), path("in.txt")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "encoder-cli: Cannot open file " + path("nokey") + ": No such file or directory.\n");
}

TEST_F(EncoderCli, KeyFileThatIsStandardInputUnderAnotherNameCannotAlsoGiveTheText)
{
#ifdef _WIN32
    for (const char *name : {"-"}) { // Windows has no other names for it
#else
    for (const char *name : {"-", "/dev/stdin", "/dev/fd/0"}) {
#endif
        SCOPED_TRACE(name);
        const ProcessResult result =
            encoderCli({"encode", "--key-file", name}, testing_support::withInput("весна\nсообщение\n"));
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(isOneLineHint("encoder-cli", result.err)) << result.err;
        EXPECT_NE(result.err.find("standard input cannot hold both the key phrase and the text"), std::string::npos);
    }
}

#ifndef _WIN32 // closed descriptors through /bin/sh
// Started with standard input and standard error closed, the program opens no file of its own under their
// numbers: the output file is not read as the input.
TEST_F(EncoderCli, ClosedStandardDescriptorsAreNoFilesOfTheProgram)
{
    writeBytes(path("out"), "old");
    const ProcessResult result = runProcess(
        "/bin/sh", {"-c", R"("$1" encode -k весна --force -o "$2/out" <&- 2>&-)", "sh", kProgram, m_folder.path()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(readBytes(path("out")), "old");
}
#endif

#ifndef _WIN32 // /bin/sh and a closed descriptor
// Started with standard error closed, the program's note on its text does not go into the output file, which
// would otherwise take the descriptor's number (the input is standard input, so the output is the first file it
// opens): the file is what the same command writes with standard error open.
TEST_F(EncoderCli, NoteWithStandardErrorClosedGoesNowhere)
{
    writeBytes(path("in.txt"), "текст 日本\n"); // characters that Windows-1251 lacks, said after the coding
    const std::string command = R"("$1" encode -k весна --encoding utf-8 -o "$2/)";
    const ProcessResult open =
        runProcess("/bin/sh", {"-c", command + R"(open" < "$2/in.txt")", "sh", kProgram, m_folder.path()});
    EXPECT_EQ(open.status, 1);
    EXPECT_NE(open.err, "");
    runProcess("/bin/sh", {"-c", command + R"(closed" < "$2/in.txt" 2>&-)", "sh", kProgram, m_folder.path()});
    EXPECT_EQ(readBytes(path("closed")), readBytes(path("open")));
}

#endif

#ifndef _WIN32 // a limit on a user's threads through setpriv: none on Windows
// A user allowed few processes gets fewer threads, and the same result.
TEST_F(EncoderCli, FewerThreadsThanWantedGiveTheSameResult)
{
    ASSERT_EQ(chmod(m_folder.path().c_str(), 0777), 0);
    std::mt19937 random(17);
    const std::string text = randomLines(random, 20000, 40);
    writeBytes(path("in.txt"), text);
    ASSERT_EQ(chmod(path("in.txt").c_str(), 0644), 0);
    const ProcessResult result =
        runProcess("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sh", "-c",
                                        R"(ulimit -u 3; exec "$1" encode -k весна -o "$2/out.txt" "$2/in.txt")", "sh",
                                        kProgram, m_folder.path()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(readBytes(path("out.txt")) == codedAsTheWindow(text, "весна", true));
    EXPECT_EQ(namesIn(m_folder.path()), (std::vector<std::string>{"in.txt", "out.txt"}));
}
#endif

TEST_F(EncoderCli, OutputsGoToFilesWholeAndIntoFolders)
{
    writeBytes(path("a.txt"), "первый\n");
    writeBytes(path("b.txt"), "второй\n");
    std::filesystem::create_directory(path("out"));
    ASSERT_EQ(encoderCli({"encode", "-k", "к", "-o", path("out"), path("a.txt"), path("b.txt")}).status, 0);
    EXPECT_EQ(namesIn(path("out")), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(readBytes(path("out/b.txt")), codedAsTheWindow("второй\n", "к", true));

    const ProcessResult exists = encoderCli({"encode", "-k", "к", "-o", path("out/a.txt"), path("a.txt")});
    EXPECT_EQ(exists.status, 1);
    EXPECT_EQ(exists.err, "encoder-cli: " + path("out/a.txt") + " already exists (--force replaces it)\n");
    EXPECT_EQ(encoderCli({"decode", "-k", "к", "-f", "-o", path("out/a.txt"), path("a.txt")}).status, 0);
    EXPECT_EQ(readBytes(path("out/a.txt")), codedAsTheWindow("первый\n", "к", false));
}

TEST_F(EncoderCli, FilesThatFail)
{
    writeBytes(path("in.txt"), "текст\n");
    std::filesystem::create_directory(path("folder"));
    struct Row
    {
        std::vector<std::string> arguments;
        std::string message;
    };
    for (const Row &row :
         {Row{{path("missing.txt")}, "Cannot open file " + path("missing.txt") + ": No such file or directory."},
          Row{{path("folder")}, "Cannot open file " + path("folder") + ": Is a directory."},
#ifndef _WIN32 // a kernel file that opens but refuses every read
          Row{{"/proc/self/clear_refs"}, "/proc/self/clear_refs: Stream read error: Invalid argument."},
#endif
          Row{{"-o", path("folder"), path("folder")}, "Cannot open file " + path("folder") + ": Is a directory."},
          Row{{"-o", path("nowhere/x"), path("in.txt")},
              "Cannot create file " + path("nowhere/x") + ": No such file or directory."},
          // A trailing slash names a folder, and none is there.
          Row{{"-o", path("newdir/"), path("in.txt")},
              "Cannot create file " + path("newdir/") + ": Not a directory."}}) {
        SCOPED_TRACE(row.message);
        std::vector<std::string> arguments{"encode", "-k", "к"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        const ProcessResult result = encoderCli(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "encoder-cli: " + row.message + "\n");
    }
#ifndef _WIN32 // a full disk through setrlimit, and /dev/full: neither on Windows
    const ProcessResult full =
        encoderCli({"encode", "-k", "к", "-o", path("big"), path("in.txt")}, testing_support::withFileSizeLimit(4));
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "encoder-cli: " + path("big") + ": Stream write error: File too large.\n");
    EXPECT_FALSE(exists(path("big")));
    EXPECT_FALSE(exists(path("newdir")));
    const ProcessResult toFull =
        encoderCli({"encode", "-k", "к", path("in.txt")}, testing_support::withOutputTo("/dev/full"));
    EXPECT_EQ(toFull.status, 1);
    EXPECT_EQ(toFull.err, "encoder-cli: standard output: Stream write error: No space left on device.\n");
#endif
}

TEST_F(EncoderCli, HelpAndVersion)
{
    const ProcessResult help = encoderCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: encoder-cli encode"));
    const ProcessResult version = encoderCli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "encoder-cli 1.0.0.9\n");
}

#ifndef _WIN32 // /bin/sh, /dev/full and a closed descriptor
// What cannot be written fails the program, as for cat: the text of --help and --version too.
struct UnwrittenOutputCase
{
    const char *name;
    const char *argument;
    const char *redirection; // of the shell that starts the program
    const char *reason;
};

class UnwrittenOutput : public testing::TestWithParam<UnwrittenOutputCase>
{
};

TEST_P(UnwrittenOutput, FailsWithTheReason)
{
    const UnwrittenOutputCase &row = GetParam();
    const ProcessResult result =
        runProcess("/bin/sh", {"-c", "\"$@\" "s + row.redirection, "sh", kProgram, row.argument});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "encoder-cli: standard output: Stream write error: "s + row.reason + ".\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnwrittenOutput,
    testing::Values(UnwrittenOutputCase{"HelpToAFullDisk", "--help", ">/dev/full", "No space left on device"},
                    UnwrittenOutputCase{"VersionToAFullDisk", "--version", ">/dev/full", "No space left on device"},
                    UnwrittenOutputCase{"HelpToAClosedOutput", "--help", ">&-", "Bad file descriptor"}),
    [](const testing::TestParamInfo<UnwrittenOutputCase> &row) { return std::string(row.param.name); });
#endif

} // namespace
