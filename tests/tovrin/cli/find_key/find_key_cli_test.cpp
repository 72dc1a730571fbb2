// tovrin-cli find-key run as a user runs it: the keys it lists, how it shows their texts, and what it refuses.

#include "tests/tovrin/cli/cli_test_support.h"

namespace tovrin_cli_test {
namespace {

// --- find-key.

TEST_F(TovrinCli, FindKeyListsTheRightKeyFirstWithItsFamily)
{
    const std::string plain = "It was a bright cold day in April, and the clocks were striking.\r\n"
                              "Nobody in the lane had seen the postman since the storm.\r\n"
                              "She folded the letter twice and put it back in the drawer.\r\n";
    const std::uint16_t key = cleanKey(linesOf(plain), 20577);
    writeBytes(path("in.vkf"), cipherAsTheWindow(plain, key, true).bytes);
    const ProcessResult result = tovrin({"find-key", "--top", "4", path("in.vkf")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with(std::to_string(key) + "\t1252\t")) << result.out;
    // Four keys, one a line: the key, its code page, its score and the line it gives, in the locale's encoding
    // (UTF-8 here); families between empty lines.
    // Controls of the code page (below 0x20, 0x7F) as "?", the rest converted, then C1 controls as "?".
    const auto shownInUtf8 = [](std::string bytes) {
        for (char &c : bytes) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = '?';
        }
        const auto recoder = platform::recoderFromCodePage(platform::CodePage::windows(1252), "UTF-8");
        std::string text;
        recoder->convert(bytes, text);
        recoder->finish(text);
        return platform::printable(text);
    };
    std::vector<std::string> lines;
    for (std::size_t from = 0, end; (end = result.out.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(result.out.substr(from, end - from));
    std::size_t keys = 0;
    std::uint16_t family = 0;
    bool familyStarts = true;
    for (const std::string &line : lines) {
        if (line.empty()) {
            familyStarts = true;
            continue;
        }
        ++keys;
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const auto listed = static_cast<std::uint16_t>(std::stoul(line.substr(0, tab)));
        const std::size_t secondTab = line.find('\t', tab + 1);
        ASSERT_NE(secondTab, std::string::npos) << line;
        EXPECT_EQ(line.substr(tab + 1, secondTab - tab - 1), "1252") << line;
        const std::size_t thirdTab = line.find('\t', secondTab + 1);
        ASSERT_NE(thirdTab, std::string::npos) << line;
        EXPECT_NO_THROW(static_cast<void>(std::stod(line.substr(secondTab + 1, thirdTab - secondTab - 1)))) << line;
        EXPECT_EQ(line.substr(thirdTab + 1),
                  shownInUtf8(tovrin::DecryptLine(tovrin::EncryptLine(plain.substr(0, 64), key), listed)));
        if (!familyStarts) {
            EXPECT_EQ(listed & 0xFF, family) << line;
        }
        family = listed & 0xFF;
        familyStarts = false;
    }
    EXPECT_EQ(keys, 4u);
    EXPECT_EQ(lines.front().substr(lines.front().rfind('\t') + 1), plain.substr(0, 64));
}

TEST_F(TovrinCli, FindKeyStartsWithListsOnlyKeysThatGiveTheText)
{
    const std::string plain = "Meeting moved to Thursday.\r\nBring the maps.\r\nTell nobody.\r\n";
    const std::uint16_t key = cleanKey(linesOf(plain), 999);
    writeBytes(path("in.vkf"), cipherAsTheWindow(plain, key, true).bytes);
    const ProcessResult result = tovrin({"find-key", "--top", "65536", "--starts-with", "Meeting", path("in.vkf")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with(std::to_string(key) + "\t"));
    for (std::size_t from = 0, end; (end = result.out.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string line = result.out.substr(from, end - from);
        if (!line.empty()) {
            EXPECT_NE(line.find("\tMeeting"), std::string::npos) << line;
        }
    }
    const ProcessResult none = tovrin({"find-key", "--starts-with", "Zebra crossing at dawn", path("in.vkf")});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("no key deciphers the first line of"), std::string::npos);
}

// The first line is the first that holds a byte: an empty line before it is passed over.
TEST_F(TovrinCli, FindKeyStartsWithPassesOverAnEmptyFirstLine)
{
    const std::string plain = "\r\nMeeting moved to Thursday.\r\nBring the maps.\r\nTell nobody.\r\n";
    const std::uint16_t key = cleanKey(linesOf(plain), 999);
    writeBytes(path("in.vkf"), cipherAsTheWindow(plain, key, true).bytes);
    const ProcessResult result = tovrin({"find-key", "--top", "1", "--starts-with", "Meeting", path("in.vkf")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with(std::to_string(key) + "\t1252\t")) << result.out;
    EXPECT_TRUE(result.out.ends_with("\tMeeting moved to Thursday.\n")) << result.out;
}

// --code-page fixes the code page the keys' texts are read and shown in: the listing names it, and converts from it.
TEST_F(TovrinCli, FindKeyListsAndShowsInTheCodePageGiven)
{
    const std::string plain = "The caf\xE9 by the harbour opened at six every morning.\r\n"
                              "Nobody in the lane had seen the postman since the storm.\r\n"
                              "She folded the letter twice and put it back in the drawer.\r\n";
    const std::uint16_t key = cleanKey(linesOf(plain), 3001);
    writeBytes(path("in.vkf"), cipherAsTheWindow(plain, key, true).bytes);
    struct Row
    {
        const char *codePage;
        const char *shown; // 0xE9 in that code page, in UTF-8
    };
    for (const Row &row : {Row{"1252", "\xC3\xA9"}, Row{"1250", "\xC3\xA9"}, Row{"1251", "\xD0\xB9"}}) {
        SCOPED_TRACE(row.codePage);
        const ProcessResult result =
            tovrin({"find-key", "--top", "1", "--code-page", row.codePage, "--text-encoding", "utf-8", path("in.vkf")});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(result.out.starts_with(std::to_string(key) + "\t" + row.codePage + "\t")) << result.out;
        EXPECT_TRUE(result.out.ends_with("\tThe caf" + std::string(row.shown) +
                                         " by the harbour opened at six every morning.\n"))
            << result.out;
    }
}

// The deciphered start reaches the terminal converted from its code page, so a byte that would be a C1 control
// to an 8-bit terminal (0x9B introduces a control sequence) never reaches it as itself: in Windows-1252 the bytes
// are quotation marks, shown as they are; an undefined byte (0x81) becomes the C1 control U+0081, shown as "?".
TEST_F(TovrinCli, FindKeyShowsNoControlCharacters)
{
    const std::string plain = "Meeting\x9B"
                              "2J \x93moved\x94 to\x81Thursday.\r\nBring the maps.\r\nTell nobody.\r\n";
    const std::uint16_t key = cleanKey(linesOf(plain), 999);
    writeBytes(path("in.vkf"), cipherAsTheWindow(plain, key, true).bytes);
    const ProcessResult ascii = tovrin({"find-key", "--top", "1", "--starts-with", "Meeting", "--code-page", "1252",
                                        "--text-encoding", "us-ascii", path("in.vkf")});
    EXPECT_EQ(ascii.status, 0) << ascii.err;
    EXPECT_TRUE(ascii.out.ends_with("\tMeeting?2J ?moved? to?Thursday.\n")) << ascii.out;
    const ProcessResult converted = tovrin({"find-key", "--top", "1", "--starts-with", "Meeting", "--code-page", "1252",
                                            "--text-encoding", "utf-8", path("in.vkf")});
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_TRUE(converted.out.ends_with("\tMeeting\xE2\x80\xBA"
                                        "2J \xE2\x80\x9Cmoved\xE2\x80\x9D to?Thursday.\n"))
        << converted.out;
}

TEST_F(TovrinCli, FindKeyOnRussianProseConvertsWhatItShows)
{
    const std::string utf8Text = "Мороз и солнце; день чудесный!\nЕщё ты дремлешь, друг прелестный?\n"
                                 "Пора, красавица, проснись.\n";
    const std::string file = cp1251(utf8Text);
    std::vector<std::string> lines;
    for (std::size_t from = 0, end; (end = file.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(file.substr(from, end - from));
    const std::uint16_t key = cleanKey(lines, 41000);
    writeBytes(path("in.vkf"), cipherAsTheWindow(file, key, true).bytes);
    const ProcessResult result = tovrin({"find-key", "--code-page", "1251", "--text-encoding", "utf-8", "--top", "1",
                                         "--starts-with", "Мороз", path("in.vkf")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with(std::to_string(key) + "\t")) << result.out;
    EXPECT_TRUE(result.out.ends_with("\tМороз и солнце; день чудесный!\n")) << result.out;
}

// Without --code-page, find-key reads every key's text as English in 1252 and as Russian in 1251, whatever the
// locale, and shows it in the locale's encoding: what the encoding cannot show becomes "?".
TEST_F(TovrinCli, FindKeyTellsTheCodePageAndShowsTheTextInTheLocalesEncoding)
{
    const std::string file = cp1251("Мороз и солнце; день чудесный!\nЕщё ты дремлешь, друг прелестный?\n");
    const std::uint16_t key = 2909;
    const std::string enciphered = cipherAsTheWindow(file, key, true).bytes;
    struct Row
    {
        const char *locale;
        std::string shown;
    };
    // Each Cyrillic letter a "?" (written apart, as "??!" would be a trigraph).
    const std::string kUnshown = "????? ? ??????; ???? ????????"
                                 "!";
    for (const Row &row :
         {Row{"C.UTF-8", "Мороз и солнце; день чудесный!"}, Row{"C", kUnshown},
          Row{"ru_RU.CP1251", cp1251("Мороз и солнце; день чудесный!")}, Row{"en_US.ISO-8859-1", kUnshown}}) {
        SCOPED_TRACE(row.locale);
        const std::string saved = std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "";
        testing_support::setEnvironment("LC_ALL", row.locale);
        // From standard input, as without a file.
        const ProcessResult result = tovrin({"find-key", "--top", "1"}, testing_support::withInput(enciphered));
        testing_support::setEnvironment("LC_ALL", saved);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(result.out.starts_with(std::to_string(key) + "\t1251\t")) << result.out;
        EXPECT_TRUE(result.out.ends_with("\t" + row.shown + "\n")) << result.out;
    }
}

TEST_F(TovrinCli, FindKeyNeedsEncipheredBytes)
{
    writeBytes(path("empty.vkf"), "\r\n\r\n");
    const ProcessResult result = tovrin({"find-key", path("empty.vkf")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "tovrin-cli: " + path("empty.vkf") + " holds no enciphered byte, and every key deciphers it alike.\n");
    const ProcessResult missing = tovrin({"find-key", path("missing.vkf")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "tovrin-cli: Cannot open file " + path("missing.vkf") + ": No such file or directory.\n");
}

} // namespace
} // namespace tovrin_cli_test
