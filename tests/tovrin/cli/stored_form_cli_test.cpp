// tovrin-cli and the stored form of texts: lines of any bytes come back exactly, --strict refuses the trailer,
// a trailer that does not match is a loss, and --repair reads old files with their lines whole.

#include "tests/tovrin/cli/cli_test_support.h"
#include "tovrin/core/stored_text/stored_text_writer.h"

namespace tovrin_cli_test {
namespace {

// --- Lines of any bytes.

// Deciphering these bytes gives a zero byte in the first line, a lone CR in the second and a CR LF pair in the
// third: the result is stored with its trailer and comes back from its file exactly, with nothing said.
TEST_F(TovrinCli, ResultsOfAnyBytesComeBackExactly)
{
    const Pieces plain{"ab\0cd"s, "x\ry", "p\r\nq", "clean"};
    std::string file;
    for (const std::string &line : plain)
        file += tovrin::EncryptLine(line, 9) + "\r\n";
    ASSERT_EQ(opened(file).size(), plain.size() + 1) << "no enciphered line may hold a line break here";
    writeBytes(path("in.vkf"), file);
    const ProcessResult result = tovrin({"decrypt", "-k", "9", "-o", path("out.txt"), path("in.vkf")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const std::string out = readBytes(path("out.txt"));
    // Readers that end a text at its first zero byte see what older copies wrote.
    EXPECT_EQ(out.substr(0, out.find('\0')), "ab\r\nx\ry\r\np\r\nq\r\nclean\r\n");
    Pieces expected = plain;
    expected.emplace_back();
    EXPECT_EQ(opened(out), expected);
    // Enciphered again, the file gives back the bytes it was deciphered from.
    const ProcessResult again = tovrin({"encrypt", "-k", "9", path("out.txt")});
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(again.out, cipherAsTheWindow(out, 9, true).bytes);
    EXPECT_EQ(opened(again.out), opened(file));
    // The same into a file, where the text is read with its trailer while the trailer is checked.
    const ProcessResult toFile = tovrin({"encrypt", "-k", "9", "-o", path("again.vkf"), path("out.txt")});
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.err, "");
    EXPECT_EQ(readBytes(path("again.vkf")), again.out);
}

TEST_F(TovrinCli, StrictRefusesResultsThatNeedTheTrailer)
{
    const std::string file = tovrin::EncryptLine("x\ny", 9) + "\r\n";
    writeBytes(path("in.vkf"), file);
    writeBytes(path("clean.vkf"), tovrin::EncryptLine("clean", 9) + "\r\n");

    const ProcessResult toFile = tovrin({"decrypt", "-k", "9", "--strict", "-o", path("out.txt"), path("in.vkf")});
    EXPECT_EQ(toFile.status, 1);
    EXPECT_EQ(toFile.err, "tovrin-cli: " + path("in.vkf") +
                              ": 1 line of the result holds a zero, CR or LF byte, which only the stored form's "
                              "trailer keeps and older copies of Tovrin do not read; nothing written (--strict)\n");
    EXPECT_EQ(namesIn(m_folder.path()), (std::vector<std::string>{"clean.vkf", "in.vkf"}));

    // Standard output gets all inputs or none.
    const ProcessResult toOutput = tovrin({"decrypt", "-k", "9", "--strict", path("clean.vkf"), path("in.vkf")});
    EXPECT_EQ(toOutput.status, 1);
    EXPECT_EQ(toOutput.out, "");

    const ProcessResult clean = tovrin({"decrypt", "-k", "9", "--strict", path("clean.vkf")});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out, "clean\r\n");
    // Without --strict the same input is written whole, with its trailer.
    const ProcessResult lenient = tovrin({"decrypt", "-k", "9", path("in.vkf")});
    EXPECT_EQ(lenient.status, 0);
    EXPECT_EQ(lenient.err, "");
    EXPECT_EQ(opened(lenient.out), (Pieces{"x\ny", ""}));
}

// --- Files whose trailer is not used: read as older copies read them, and said so. A trailer of ours that does not
// match loses what the text before it lacks: a failure, but for --lossy; what could be read is still written.

struct UnusedTrailerCase
{
    const char *name;
    std::string file;
    std::string says;
    bool lost; // a trailer of ours was there
};

void PrintTo(const UnusedTrailerCase &row, std::ostream *out)
{
    *out << row.name;
}

class UnusedTrailer : public TovrinCli, public testing::WithParamInterface<UnusedTrailerCase>
{
};

std::string storedSample()
{
    return storedFile({"zero\0inside"s, "lone\rcr", "end"});
}

// The sample with its one record's cut said to hold more bytes than the trailer has: the records do not fit
// the text, which its reading finds on its way.
std::string sampleWithCutTooLong()
{
    std::string file = storedSample();
    const std::size_t restLength = file.find('\0') + 1 + tovrin::stored_format::kHeaderSize + 1;
    if (file[restLength] != '\x06')
        return {}; // not the sample this was made for: no row may pass on it
    file[restLength] = '\x7F';
    return file;
}

TEST_P(UnusedTrailer, ReadsByTheRulesAndSaysSo)
{
    writeBytes(path("in.vkf"), GetParam().file);
    const std::string asTheWindow = cipherAsTheWindow(tovrin::textFromFileBytes(GetParam().file), 3, false).bytes;
    for (const bool fromPipe : {false, true}) {
        SCOPED_TRACE(fromPipe ? "standard input" : "file");
        const auto decrypt = [&](std::vector<std::string> arguments) {
            arguments.insert(arguments.begin(), {"decrypt", "-k", "3"});
            if (!fromPipe)
                arguments.push_back(path("in.vkf"));
            return fromPipe ? tovrin(arguments, testing_support::withInput(GetParam().file)) : tovrin(arguments);
        };
        const std::string said = "tovrin-cli: " + (fromPipe ? "standard input"s : path("in.vkf")) + GetParam().says;
        const ProcessResult result = decrypt({});
        EXPECT_EQ(result.status, GetParam().lost ? 1 : 0);
        EXPECT_EQ(result.out, asTheWindow);
        EXPECT_EQ(result.err, said + (GetParam().lost ? "; the rest is written, and the command fails (--lossy "
                                                        "accepts such a loss)\n"
                                                      : ".\n"));
        const ProcessResult lossy = decrypt({"--lossy"});
        EXPECT_EQ(lossy.status, 0);
        EXPECT_EQ(lossy.out, asTheWindow);
        EXPECT_EQ(lossy.err, said + (GetParam().lost ? " (--lossy)\n" : ".\n"));
        if (GetParam().lost) {
            const ProcessResult strict = decrypt({"--strict"});
            EXPECT_EQ(strict.status, 1);
            EXPECT_EQ(strict.out, "");
        }
    }
    // To a file, a text is read with its trailer while the trailer is checked: what that reading wrote is taken
    // back, and the file holds what the reading rules give alone.
    const ProcessResult toFile = tovrin({"decrypt", "-k", "3", "--lossy", "-o", path("out.txt"), path("in.vkf")});
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.err,
              "tovrin-cli: " + path("in.vkf") + GetParam().says + (GetParam().lost ? " (--lossy)\n" : ".\n"));
    EXPECT_EQ(readBytes(path("out.txt")), asTheWindow);
}

const std::string kTrailerMismatch =
    ": the trailer after its text does not match the text (the file was changed or cut "
    "short, or is of a later version); read up to its first zero byte by the reading "
    "rules";

INSTANTIATE_TEST_SUITE_P(
    Table, UnusedTrailer,
    testing::Values(UnusedTrailerCase{"CutInsideItsTrailer", storedSample().substr(0, storedSample().size() - 3),
                                      kTrailerMismatch, true},
                    UnusedTrailerCase{"CutJustAfterItsSignature",
                                      storedSample().substr(0, storedSample().find('\0') + 4), kTrailerMismatch, true},
                    UnusedTrailerCase{"TextChanged", "Z" + storedSample().substr(1), kTrailerMismatch, true},
                    UnusedTrailerCase{"CutTooLong", sampleWithCutTooLong(), kTrailerMismatch, true},
                    UnusedTrailerCase{"LaterVersion", storedSample().substr(0, storedSample().size() - 1) + "\x02",
                                      kTrailerMismatch, true},
                    UnusedTrailerCase{
                        "ZeroByteOfAnotherFile", "H\0e\0l\0l\0o\0"s,
                        ": its text ends at a zero byte (byte 1) that no trailer of Tovrin's follows; what comes "
                        "after it is not read",
                        false}),
    [](const testing::TestParamInfo<UnusedTrailerCase> &row) { return std::string(row.param.name); });

// --- Old files: --repair.

// An old file of prose, as earlier copies wrote it: every enciphered line up to its first zero byte, CR LF after
// it. Deciphered by the reading rules, every line with a lone CR or LF falls in two; with --repair it comes back
// whole, one line for each line written.
TEST_F(TovrinCli, RepairBringsBackTheLinesOfAnOldFile)
{
    const Pieces plain{"It was a bright cold day in April, and the clocks were striking thirteen.",
                       "Winston Smith, his chin nuzzled into his breast in an effort to escape",
                       "the vile wind, slipped quickly through the glass doors of the mansions,",
                       "though not quickly enough to prevent a swirl of gritty dust from entering",
                       "along with him. The hallway smelt of boiled cabbage and old rag mats."};
    // A key under which lines hold lone CR and LF bytes, but no zero byte.
    std::uint16_t key = 1;
    for (;; ++key) {
        std::string all;
        for (const std::string &line : plain)
            all += tovrin::EncryptLine(line, key);
        if (all.find('\0') == std::string::npos && all.find("\r\n") == std::string::npos &&
            all.find('\r') != std::string::npos && all.find('\n') != std::string::npos)
            break;
    }
    std::string old;
    std::string expected;
    for (const std::string &line : plain) {
        old += tovrin::EncryptLine(line, key) + "\r\n";
        expected += line + "\r\n";
    }
    writeBytes(path("old.vkf"), old);
    const ProcessResult byTheRules = tovrin({"decrypt", "-k", std::to_string(key), path("old.vkf")});
    EXPECT_NE(byTheRules.out, expected);
    const ProcessResult repaired = tovrin({"decrypt", "--repair", "-k", std::to_string(key), path("old.vkf")});
    EXPECT_EQ(repaired.status, 0);
    EXPECT_EQ(repaired.err, "");
    EXPECT_EQ(repaired.out, expected);
    // From a pipe too.
    EXPECT_EQ(tovrin({"decrypt", "--repair", "-k", std::to_string(key)}, testing_support::withInput(old)).out,
              expected);

    // A file that holds its trailer needs no repair, and gets none.
    writeBytes(path("new.vkf"), cipherAsTheWindow(expected, key, true).bytes);
    const ProcessResult exact = tovrin({"decrypt", "--repair", "-k", std::to_string(key), path("new.vkf")});
    EXPECT_EQ(exact.out, expected);
    EXPECT_EQ(exact.err, "tovrin-cli: " + path("new.vkf") + " holds its lines exactly and needs no --repair.\n");
}

// Prose is judged in every code page, as find-key judges it, whatever the locale: a Russian old file comes back
// with its CR LF pairs in their lines in the C locale too.
TEST_F(TovrinCli, RepairReadsRussianProseInAnyLocale)
{
    const std::string file = cp1251("Мороз и солнце; день чудесный! Ещё ты дремлешь, друг прелестный?\n"
                                    "Пора, красавица, проснись: открой сомкнуты негой взоры\n"
                                    "Навстречу северной Авроры, звездою севера явись!\n");
    std::vector<std::string> plain;
    for (std::size_t from = 0, end; (end = file.find('\n', from)) != std::string::npos; from = end + 1)
        plain.push_back(file.substr(from, end - from));
    std::string expected;
    for (const std::string &line : plain)
        expected += line + "\r\n";
    std::size_t tried = 0;
    for (unsigned key = 1; key < 65536 && tried < 6; ++key) {
        // Keys under which a line holds a CR LF with a dozen bytes of it after it, and no line a zero byte.
        std::string old;
        bool wanted = false;
        bool zero = false;
        for (const std::string &line : plain) {
            const std::string enciphered = tovrin::EncryptLine(line, static_cast<std::uint16_t>(key));
            const std::size_t pair = enciphered.find("\r\n");
            wanted = wanted || (pair != std::string::npos && pair + 14 <= enciphered.size());
            zero = zero || enciphered.find('\0') != std::string::npos;
            old += enciphered + "\r\n";
        }
        if (!wanted || zero)
            continue;
        ++tried;
        writeBytes(path("old.vkf"), old);
        for (const char *locale : {"C", "C.UTF-8", "ru_RU.CP1251"}) {
            SCOPED_TRACE(std::string(locale) + ", key " + std::to_string(key));
            const std::string saved = std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "";
            testing_support::setEnvironment("LC_ALL", locale);
            const ProcessResult repaired = tovrin({"decrypt", "--repair", "-k", std::to_string(key), path("old.vkf")});
            testing_support::setEnvironment("LC_ALL", saved);
            EXPECT_EQ(repaired.status, 0);
            EXPECT_EQ(repaired.out, expected);
        }
    }
    EXPECT_EQ(tried, 6u);
}

} // namespace
} // namespace tovrin_cli_test
