// tovrin-cli find-key on prose written for this test, English and Russian, as a user meets it: excerpts of three
// lines and single lines, each enciphered with a key drawn at random and saved as Tovrin saves it (lines that
// hold a CR or LF byte included), the program run in one locale after another, and the key and code page that
// it lists first.

#include "platform/command/text_recoding.h"
#include "platform/core/code_page.h"
#include "tests/support/environment.h"
#include "tests/support/run_process.h"
#include "tovrin/core/line_cipher.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using Excerpt = std::vector<std::string>;

// The excerpts of a file of tests/data/prose, in the code page they are stored in: lines between empty lines,
// after the heading comment.
std::vector<Excerpt> excerpts(const std::string &name, int codePage)
{
    std::ifstream file(std::string(VESSIK_TEST_DATA) + "/prose/" + name);
    std::vector<Excerpt> all(1);
    std::string line;
    while (std::getline(file, line)) {
        if (line.starts_with("#"))
            continue;
        if (line.empty()) {
            if (!all.back().empty())
                all.emplace_back();
            continue;
        }
        const auto recoder = platform::recoderToCodePage("UTF-8", platform::CodePage::windows(codePage));
        std::string bytes;
        recoder->convert(line, bytes);
        recoder->finish(bytes);
        all.back().push_back(bytes);
    }
    if (all.back().empty())
        all.pop_back();
    return all;
}

// The file older copies of Tovrin saved after Encrypt, the hardest for find-key: every line enciphered, cut at its
// first zero byte, CR LF after each, its lone CR and LF bytes left in it.
std::string savedEnciphered(const Excerpt &lines, std::uint16_t key)
{
    std::string file;
    for (const std::string &line : lines) {
        const std::string enciphered = tovrin::EncryptLine(line, key);
        file += enciphered.substr(0, enciphered.find('\0')) + "\r\n";
    }
    return file;
}

// The user's locale for one run of the program; only LANG says it.
class Locale
{
public:
    explicit Locale(const char *name)
    {
        for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            if (const char *value = std::getenv(variable))
                m_saved.emplace_back(variable, value);
            testing_support::unsetEnvironment(variable);
        }
        testing_support::setEnvironment("LANG", name);
    }
    ~Locale()
    {
        testing_support::unsetEnvironment("LANG");
        for (const auto &[variable, value] : m_saved)
            testing_support::setEnvironment(variable.c_str(), value);
    }
    Locale(const Locale &) = delete;
    Locale &operator=(const Locale &) = delete;

private:
    std::vector<std::pair<std::string, std::string>> m_saved;
};

const char *const kLocales[] = {"C", "en_US.UTF-8", "ru_RU.UTF-8", "C.UTF-8", "de_DE.ISO-8859-1", "ru_RU.KOI8-R"};

struct ProseCase
{
    const char *name;
    const char *file;
    int codePage;
    std::size_t lines;
    std::size_t atLeast; // of the 40 excerpts
};

class ProseInAnyLocale : public testing::TestWithParam<ProseCase>
{
};

TEST_P(ProseInAnyLocale, FindsTheRightKeyFirstWithItsCodePage)
{
    const std::vector<Excerpt> texts = excerpts(GetParam().file, GetParam().codePage);
    ASSERT_EQ(texts.size(), 40u);
    std::mt19937 random(static_cast<unsigned>(GetParam().codePage * 10 + GetParam().lines));
    std::size_t found = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const Excerpt lines(texts[i].begin(), texts[i].begin() + static_cast<std::ptrdiff_t>(GetParam().lines));
        const auto key = static_cast<std::uint16_t>(random());
        const char *locale = kLocales[i % std::size(kLocales)];
        const Locale inLocale(locale);
        const testing_support::ProcessResult result = testing_support::runProcess(
            TOVRIN_CLI, {"find-key", "--top", "1"}, testing_support::withInput(savedEnciphered(lines, key)));
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string first = result.out.substr(0, result.out.find('\n'));
        const auto listed = static_cast<std::uint16_t>(std::stoul(first));
        const std::string codePage = first.substr(first.find('\t') + 1, 4);
        // The right key, or one of its family, which deciphers all but the first 8 bytes of every line alike.
        if ((listed & 0xFF) == (key & 0xFF) && std::stoi(codePage) == GetParam().codePage) {
            ++found;
        } else {
            std::cout << "  key " << key << " in " << locale << ": " << first << "\n";
        }
    }
    std::cout << GetParam().name << ": " << found << " of 40\n";
    EXPECT_GE(found, GetParam().atLeast);
}

INSTANTIATE_TEST_SUITE_P(Table, ProseInAnyLocale,
                         testing::Values(ProseCase{"EnglishThreeLines", "english.txt", 1252, 3, 38},
                                         ProseCase{"RussianThreeLines", "russian.txt", 1251, 3, 38},
                                         ProseCase{"EnglishSingleLines", "english.txt", 1252, 1, 34},
                                         ProseCase{"RussianSingleLines", "russian.txt", 1251, 1, 34}),
                         [](const testing::TestParamInfo<ProseCase> &row) { return std::string(row.param.name); });

} // namespace
