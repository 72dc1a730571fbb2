// Reading the command-line programs' arguments and planning their outputs.

#include "platform/command/command_line.h"
#include "platform/command/diagnostics.h"
#include "platform/command/file_jobs.h"
#include "platform/command/key_file.h"
#include "platform/core/file_access.h"
#include "tests/support/temporary_folder.h"

#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace {

using platform::CommandLine;
using platform::CommandOption;
using platform::UsageError;

// Each entry is the long name, the letter (0 for none) and whether a value follows. The names
// overlap on purpose for the tests of shortened names: "key" is also the start of "key-file", and
// "strict" and "starts-with" share "st". The messages about ambiguous starts list names in this
// order, so reordering the table changes the expected texts below.
constexpr std::array<CommandOption, 6> kOptions = {{
    {"key", 'k', true},
    {"force", 'f', false},
    {"strict", 0, false},
    {"output", 'o', true},
    {"key-file", 0, true},
    {"starts-with", 0, true},
}};

// What a command line reads as: its options in order as "name=value" and its operands.
struct Reading
{
    // Repeated options stay as separate entries, so a test can see both their number and their
    // order.
    std::vector<std::string> options;
    std::vector<std::string> operands;
    bool operator==(const Reading &) const = default;
};

// Parses with kOptions and copies the outcome into plain strings, which gtest can compare and
// which outlive the CommandLine. A flag has an empty value and reads as "force=".
Reading read(const std::vector<std::string> &arguments)
{
    const CommandLine line(arguments, kOptions);
    Reading reading;
    for (const platform::GivenOption &option : line.options())
        reading.options.push_back(std::string(option.name) + "=" + option.value);
    reading.operands = line.operands();
    return reading;
}

struct ParseCase
{
    // Becomes part of the test's name, so it must be unique in its table and hold only letters and
    // digits.
    const char *name;
    std::vector<std::string> arguments;
    Reading reading;
};

class Parsing : public testing::TestWithParam<ParseCase>
{
};

TEST_P(Parsing, SortsOptionsAndOperands)
{
    EXPECT_EQ(read(GetParam().arguments), GetParam().reading);
}

// In "-fk7" the letter f takes no value, so reading goes on to k, which takes the rest, "7". An
// option that needs a value takes the next argument whatever it looks like: after "--output" the
// "--" is a value and does not end the options. Elsewhere "--" is dropped and everything after it
// is an operand, even "--key".
INSTANTIATE_TEST_SUITE_P(
    Table, Parsing,
    testing::Values(
        ParseCase{"LongWithEquals", {"--key=42", "file"}, {{"key=42"}, {"file"}}},
        ParseCase{"LongWithNextArgument", {"--key", "42"}, {{"key=42"}, {}}},
        ParseCase{"ShortWithNextArgument", {"-k", "42"}, {{"key=42"}, {}}},
        ParseCase{"ShortJoined", {"-k42"}, {{"key=42"}, {}}},
        ParseCase{"ValueThatLooksLikeAnOption", {"-k", "-5", "--output", "--"}, {{"key=-5", "output=--"}, {}}},
        ParseCase{"GroupedLetters", {"-fk", "7"}, {{"force=", "key=7"}, {}}},
        ParseCase{"GroupedLettersWithJoinedValue", {"-fk7"}, {{"force=", "key=7"}, {}}},
        ParseCase{"OptionsAfterOperands", {"encrypt", "a", "--strict", "b"}, {{"strict="}, {"encrypt", "a", "b"}}},
        ParseCase{"DashIsAnOperand", {"-", "-f"}, {{"force="}, {"-"}}},
        ParseCase{"EverythingAfterDoubleDash", {"--force", "--", "--key", "-f"}, {{"force="}, {"--key", "-f"}}},
        ParseCase{"EmptyValue", {"--key="}, {{"key="}, {}}},
        ParseCase{"RepeatedOption", {"-k", "1", "-k", "2"}, {{"key=1", "key=2"}, {}}},
        // A long name may be cut to any start that names one option alone; a whole name is never cut.
        ParseCase{"ShortenedName",
                  {"--fo", "--out=x", "--stri", "--sta", "T"},
                  {{"force=", "output=x", "strict=", "starts-with=T"}, {}}},
        ParseCase{"WholeNameThatStartsAnother", {"--key", "1", "--key-f", "k"}, {{"key=1", "key-file=k"}, {}}},
        ParseCase{"OperandsInTheirOrder", {"b", "-f", "a", "-", "c"}, {{"force="}, {"b", "a", "-", "c"}}}),
    [](const testing::TestParamInfo<ParseCase> &row) { return std::string(row.param.name); });

TEST(CommandLine, ValueIsTheOneGivenLast)
{
    // The short and the long form count as the same option, so the later "--key=2" wins over "-k
    // 1".
    const CommandLine line(std::vector<std::string>{"-k", "1", "--key=2"}, kOptions);
    EXPECT_EQ(line.value("key"), std::optional<std::string>("2"));
    EXPECT_EQ(line.value("output"), std::nullopt);
    EXPECT_TRUE(line.has("key"));
    EXPECT_FALSE(line.has("force"));
}

struct ErrorCase
{
    const char *name;
    std::vector<std::string> arguments;
    const char *message;
};

class ParsingErrors : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(ParsingErrors, AreUsageErrors)
{
    try {
        // Parsing happens in the constructor, so the error has to come from this line.
        const CommandLine line(GetParam().arguments, kOptions);
        FAIL() << "no usage error";
    } catch (const UsageError &error) {
        // The whole message is compared, so any change of wording in the parser has to be made in
        // the table too.
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

// In a group only the letter at fault is named: "-fx" complains of '-x'. A shortened name is
// reported by its full one ("--stri=yes" names --strict), except where it is ambiguous and is
// shown as typed, without its value. The escape byte of the terminal sequence comes out as "?".
// "--=1" counts as unknown, not as an ambiguous start of every name.
INSTANTIATE_TEST_SUITE_P(
    Table, ParsingErrors,
    testing::Values(
        ErrorCase{"UnknownLong", {"--kye=1"}, "unknown option '--kye'"},
        ErrorCase{"UnknownLetter", {"-fx"}, "unknown option '-x'"},
        ErrorCase{"UnknownLongShownHarmless", {"--\x1b[31m"}, "unknown option '--?[31m'"},
        ErrorCase{"MissingValue", {"file", "--output"}, "option -o/--output needs a value"},
        ErrorCase{"MissingValueOfLetter", {"-fk"}, "option -k/--key needs a value"},
        ErrorCase{"ValueForAFlag", {"--strict=yes"}, "option --strict takes no value"},
        ErrorCase{"ValueForAShortenedFlag", {"--stri=yes"}, "option --strict takes no value"},
        ErrorCase{"MissingValueOfAShortenedName", {"--out"}, "option -o/--output needs a value"},
        ErrorCase{"AmbiguousStart", {"--ke=1"}, "option '--ke' is ambiguous: --key, --key-file"},
        ErrorCase{"AmbiguousStartOfOneLetter", {"--s", "x"}, "option '--s' is ambiguous: --strict, --starts-with"},
        ErrorCase{"NoName", {"--=1"}, "unknown option '--=1'"}),
    [](const testing::TestParamInfo<ErrorCase> &row) { return std::string(row.param.name); });

struct NumberCase
{
    const char *name;
    const char *text;
    // Empty where the text must be refused.
    std::optional<unsigned long> value;
};

class PositiveNumbers : public testing::TestWithParam<NumberCase>
{
};

TEST_P(PositiveNumbers, AreReadInPlainDigitsWithinTheRange)
{
    // 100 is the largest number allowed, and the range includes it.
    EXPECT_EQ(platform::positiveNumber(GetParam().text, 100), GetParam().value);
}

// The huge number does not fit in 64 bits, so it shows that overflow is refused and not wrapped
// into the range. Signs and leading spaces, which strtoul would accept, are refused; leading zeros
// are not, so "007" is 7.
INSTANTIATE_TEST_SUITE_P(Table, PositiveNumbers,
                         testing::Values(NumberCase{"One", "1", 1ul}, NumberCase{"Largest", "100", 100ul},
                                         NumberCase{"LeadingZeros", "007", 7ul}, NumberCase{"Zero", "0", std::nullopt},
                                         NumberCase{"BeyondTheRange", "101", std::nullopt},
                                         NumberCase{"Huge", "99999999999999999999999", std::nullopt},
                                         NumberCase{"Sign", "+5", std::nullopt},
                                         NumberCase{"Space", " 5", std::nullopt}, NumberCase{"Empty", "", std::nullopt},
                                         NumberCase{"Word", "ten", std::nullopt}),
                         [](const testing::TestParamInfo<NumberCase> &row) { return std::string(row.param.name); });

struct PrintableCase
{
    const char *name;
    std::string text;
    std::string shown;
};

class Printable : public testing::TestWithParam<PrintableCase>
{
};

TEST_P(Printable, MakesControlCharactersHarmless)
{
    EXPECT_EQ(platform::printable(GetParam().text), GetParam().shown);
}

// A control character becomes one "?" however many bytes it has: C2 9B gives one, while a lone 9B
// is judged as a byte and also gives one. Bytes that form no valid UTF-8 character are judged
// singly: in E0 82 9B the E0 stays and the other two become "?". Several literals are split
// because a hex escape takes in every hex digit after it, and "\x9B2" would be read as one number.
INSTANTIATE_TEST_SUITE_P(
    Table, Printable,
    testing::Values(PrintableCase{"C0AndDelete", "a\tb\x1b[2J\x7f", "a?b?[2J?"},
                    // Cyrillic letters whose second byte lies in 0x80 to 0x9F stay.
                    PrintableCase{"Utf8Letters", "\xD1\x80\xD1\x8F \xE2\x82\xAC", "\xD1\x80\xD1\x8F \xE2\x82\xAC"},
                    PrintableCase{"C1InUtf8",
                                  "a\xC2\x9B"
                                  "2Jb\xC2\x85"
                                  "c\xC2\x80",
                                  "a?2Jb?c?"},
                    PrintableCase{"NoBreakSpaceIsNoControl",
                                  "a\xC2\xA0"
                                  "b",
                                  "a\xC2\xA0"
                                  "b"},
                    // Bytes of an 8-bit text: 0x9B is the control sequence introducer of an 8-bit terminal.
                    PrintableCase{"C1Bytes",
                                  "a\x9B"
                                  "2J\x85\x80\x9F",
                                  "a?2J???"},
                    PrintableCase{"OtherHighBytesStay", "caf\xE9 \xA0\xFF", "caf\xE9 \xA0\xFF"},
                    PrintableCase{"CutUtf8Character", "\xE2\x82", "\xE2?"},
                    PrintableCase{"OverlongFormOfC1", "\xE0\x82\x9B", "\xE0??"}),
    [](const testing::TestParamInfo<PrintableCase> &row) { return std::string(row.param.name); });

// --- Planning outputs.

class FileJobs : public testing::Test
{
protected:
    // gtest builds a new fixture for each test, so every test starts with exactly one folder,
    // "dir", and one file, "file". Names such as "new" and "missing" stand for paths that are not
    // there.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.valid());
        std::filesystem::create_directory(m_folder / "dir");
        testing_support::writeBytes(m_folder / "file", "x");
    }
    // Plans with results that get ".out" added to their names, which matters only where the output
    // is a folder. The inputs need not exist: the tests never create "a" or "b".
    std::vector<platform::FileJob> plan(std::vector<std::string> inputs, std::optional<std::string> output)
    {
        return platform::planFileJobs(std::move(inputs), output, {platform::ResultNames::Change::Add, ".out"});
    }
    testing_support::TemporaryFolder m_folder;
};

TEST_F(FileJobs, WithoutOutputEverythingGoesToStandardOutput)
{
    const auto jobs = plan({"a", "b"}, std::nullopt);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].input, "b");
    EXPECT_EQ(jobs[1].output, std::nullopt);
    // No inputs at all still gives one job, which reads standard input.
    EXPECT_EQ(plan({}, std::nullopt).front().input, "-");
    // "-" as the output means the same as no output: standard output.
    EXPECT_EQ(plan({"a"}, std::string("-")).front().output, std::nullopt);
}

TEST_F(FileJobs, OutputFileOrFolder)
{
    // The path does not exist, so it is taken as the result's own name and no ".out" is added.
    EXPECT_EQ(plan({"a"}, m_folder / "new").front().output, m_folder / "new");
    // Only the last part of an input's path is used, and a slash at its end is ignored: "x/a.txt"
    // gives "a.txt.out" and "dir/" gives "dir.out".
    const auto jobs = plan({"x/a.txt", "b", "dir/"}, m_folder / "dir");
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].output, m_folder / "dir/a.txt.out");
    EXPECT_EQ(jobs[1].output, m_folder / "dir/b.out");
    EXPECT_EQ(jobs[2].output, m_folder / "dir/dir.out");
    // A slash at the end of the output folder must not be doubled in the result's path.
    EXPECT_EQ(plan({"a"}, m_folder / "dir/").front().output, m_folder / "dir/a.out");
}

// A result in a folder takes its input's name as it is, or with an extension taken off, in any case of its
// letters, where the name holds more than the extension.
TEST_F(FileJobs, ResultsInAFolderAreNamedAfterTheirInputs)
{
    // Calls planFileJobs() directly because plan() always adds ".out". One input gives one job, so
    // front() is the whole plan.
    const auto named = [this](std::string input, platform::ResultNames names) {
        return platform::planFileJobs({std::move(input)}, m_folder / "dir", names).front().output;
    };
    const platform::ResultNames takeOff{platform::ResultNames::Change::TakeOff, ".vkf"};
    EXPECT_EQ(named("x/a.txt.vkf", takeOff), m_folder / "dir/a.txt");
    EXPECT_EQ(named("LETTER.VKF", takeOff), m_folder / "dir/LETTER");
    EXPECT_EQ(named(".vkf", takeOff), m_folder / "dir/.vkf");
    // Only an extension at the very end is taken off.
    EXPECT_EQ(named("a.vkf.txt", takeOff), m_folder / "dir/a.vkf.txt");
    // Default ResultNames leave the input's name unchanged.
    EXPECT_EQ(named("x/a.vkf", {}), m_folder / "dir/a.vkf");
}

struct PlanErrorCase
{
    const char *name;
    std::vector<std::string> inputs;
    // Rows are built before the test's folder exists, so they hold names relative to it; null
    // means that no output is given.
    const char *output; // under the test's folder
    const char *says;
};

// Takes the parameter through WithParamInterface because FileJobs is already a testing::Test;
// TestWithParam would bring in a second one.
class FileJobErrors : public FileJobs, public testing::WithParamInterface<PlanErrorCase>
{
};

TEST_P(FileJobErrors, AreUsageErrors)
{
    try {
        plan(GetParam().inputs,
             GetParam().output ? std::optional<std::string>(m_folder / GetParam().output) : std::nullopt);
        FAIL() << "no usage error";
    } catch (const UsageError &error) {
        // Looks only for the telling part of the message, so the words around it may differ; the
        // full text is printed when the part is not found.
        EXPECT_NE(std::string(error.what()).find(GetParam().says), std::string::npos) << error.what();
    }
}

// SetUp() made "file" and "dir" but not "missing": several inputs need a folder that exists
// already. "x/a" and "y/a" would both become "dir/a.out", which is refused before either is
// written. Reading standard input twice is refused even without an output.
INSTANTIATE_TEST_SUITE_P(
    Table, FileJobErrors,
    testing::Values(PlanErrorCase{"StandardInputTwice", {"-", "a", "-"}, nullptr, "can be read only once"},
                    PlanErrorCase{"SeveralIntoAFile", {"a", "b"}, "file", "-o must name a folder"},
                    PlanErrorCase{"SeveralIntoNothing", {"a", "b"}, "missing", "-o must name a folder"},
                    PlanErrorCase{"StandardInputIntoAFolder", {"-"}, "dir", "standard input has no name"},
                    PlanErrorCase{"SameNameTwice", {"x/a", "y/a"}, "dir", "two inputs would both be written"}),
    [](const testing::TestParamInfo<PlanErrorCase> &row) { return std::string(row.param.name); });

TEST_F(FileJobs, KeyFileGivesItsFirstLine)
{
    testing_support::writeBytes(m_folder / "key", "first\r\nsecond\n");
    EXPECT_EQ(platform::readKeyFile(m_folder / "key"), "first");
    testing_support::writeBytes(m_folder / "key", "only");
    EXPECT_EQ(platform::readKeyFile(m_folder / "key"), "only");
    // The limit is on the first line, not on the file. This file and the next one both have
    // 1048577 bytes; here all are key bytes with no line end among them, so it is refused, while
    // the next ends its line after exactly 1048576 and is read.
    testing_support::writeBytes(m_folder / "key", std::string((1 << 20) + 1, 'k'));
    EXPECT_THROW(platform::readKeyFile(m_folder / "key"), platform::FileError);
    testing_support::writeBytes(m_folder / "key", std::string(1 << 20, 'k') + "\n");
    EXPECT_EQ(platform::readKeyFile(m_folder / "key").size(), std::size_t(1) << 20);
}

// The key of -k or --key-file, in the words each program gives its key: a mistake in the command is a usage error,
// a key file that cannot be read a failure said on standard error.
struct KeyCase
{
    const char *name;
    std::optional<std::string> value;
    const char *file; // under the test's folder; "" for none
    // Empty where no key comes back, be it for a usage error or for a file that cannot be read.
    std::optional<std::string> key;
    // "@" stands for the path of the test's folder, which is known only when the test runs.
    const char *says; // the usage error, or what is said on standard error after "program: "
};

// gtest finds this by argument-dependent lookup, so it has to stay in KeyCase's namespace.
// Failures then show the row's name and not a dump of the struct.
void PrintTo(const KeyCase &row, std::ostream *out)
{
    *out << row.name;
}

class Keys : public FileJobs, public testing::WithParamInterface<KeyCase>
{
};

TEST_P(Keys, AreReadAsGivenOrSaidWhyNot)
{
    // Both files are written for every row, whether it names them or not; "missing" is never made.
    testing_support::writeBytes(m_folder / "key", "4242\r\nrest\n");
    testing_support::writeBytes(m_folder / "large", std::string((1 << 20) + 1, 'k'));
    const KeyCase &row = GetParam();
    platform::KeyOptions options{row.value, std::nullopt};
    // A row without a file name leaves options.file unset, as if --key-file had not been given.
    if (*row.file != 0)
        options.file = m_folder / row.file;
    const std::string says = std::regex_replace(row.says, std::regex("@"), m_folder.path());
    platform::Diagnostics diagnostics("program");
    // Has to start before readKey(), which may write its message at once.
    testing::internal::CaptureStderr();
    try {
        // The two words are put into the messages: the first names the key in a sentence, the
        // second stands for the value after -k, as in "no key phrase given: -k PHRASE".
        EXPECT_EQ(platform::readKey(options, {"key phrase", "PHRASE"}, diagnostics), row.key);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), *row.says ? "program: " + says + "\n" : "");
        // The diagnostics must count a failure exactly when no key came back, since a program can
        // tell from them that something went wrong.
        EXPECT_EQ(diagnostics.failed(), !row.key);
    } catch (const UsageError &error) {
        // Ends the capture on this path too. gtest allows one capture of standard error at a time,
        // so leaving it open would abort the next row.
        testing::internal::GetCapturedStderr();
        // A usage error carries the bare message, without the "program: " that Diagnostics puts in
        // front.
        EXPECT_EQ(error.what(), says);
    }
}

// The key of "FirstLineOfAFile" is "4242", with neither the CR LF nor the line after it. A value
// from -k is kept as given, spaces included. "Both" is refused although each source alone would
// give a key, and the file "large" is one byte over the limit.
INSTANTIATE_TEST_SUITE_P(
    Table, Keys,
    testing::Values(KeyCase{"Value", "s e c r e t", "", "s e c r e t", ""}, KeyCase{"EmptyValue", "", "", "", ""},
                    KeyCase{"FirstLineOfAFile", std::nullopt, "key", "4242", ""},
                    KeyCase{"Neither", std::nullopt, "", std::nullopt,
                            "no key phrase given: -k PHRASE or --key-file FILE"},
                    KeyCase{"Both", "1", "key", std::nullopt, "-k and --key-file both give a key phrase; give one"},
                    KeyCase{"MissingFile", std::nullopt, "missing", std::nullopt,
                            "Cannot open file @/missing: No such file or directory."},
                    KeyCase{"TooLargeFile", std::nullopt, "large", std::nullopt,
                            "the key file @/large holds more than 1 MiB before its first line end."}),
    [](const testing::TestParamInfo<KeyCase> &row) { return std::string(row.param.name); });

} // namespace
