// tovrin-cli find-key on a mebibyte of enciphered prose, English and Russian, timed as a user runs it: the program
// started as its own process, the best wall time of a few runs, and the key it lists first checked.
//
//   find_key_bench [--mib N]

#include "platform/core/code_page.h"
#include "tovrin/core/line_cipher.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Lines of prose-like text, 40 to 78 bytes, of words drawn at random, in the code page's bytes.
std::vector<std::string> proseLines(const std::vector<std::u16string> &words, const platform::CodePage &codePage,
                                    std::size_t bytes, std::mt19937 &random)
{
    std::vector<std::string> lines;
    std::size_t total = 0;
    while (total < bytes) {
        std::u16string line;
        const std::size_t length = 40 + random() % 39;
        while (line.size() < length)
            line += (line.empty() ? u"" : u" ") + words[random() % words.size()];
        line.resize(std::min(line.size(), std::size_t(78)));
        lines.push_back(codePage.encode(line));
        total += lines.back().size() + 2;
    }
    return lines;
}

double secondsOf(const std::vector<std::string> &command, const std::string &output)
{
    std::fflush(stdout); // the child would write out what is still buffered a second time
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (!std::freopen(output.c_str(), "w", stdout))
            _exit(126);
        setenv("LC_ALL", "C.UTF-8", 1);
        std::vector<char *> argv;
        for (const std::string &argument : command)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", command.front().c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char *argv[])
{
    std::size_t mib = 1;
    if (argc == 3 && std::string(argv[1]) == "--mib")
        mib = std::strtoul(argv[2], nullptr, 10);
    const std::vector<std::u16string> english = {u"the",   u"of",    u"and",  u"a",        u"to",    u"in",
                                                 u"house", u"river", u"said", u"window",   u"after", u"nobody",
                                                 u"Tea,",  u"they",  u"was",  u"morning.", u"old",   u"garden"};
    const std::vector<std::u16string> russian = {u"и",      u"в",      u"не",    u"на",    u"дом",    u"река",
                                                 u"сказал", u"окно",   u"после", u"никто", u"Утром,", u"они",
                                                 u"было",   u"старый", u"сад.",  u"что",   u"письмо", u"ещё"};
    std::mt19937 random(7);
    const std::string folder = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::printf("tovrin-cli find-key on %zu MiB, best of 5 runs\n", mib);
    struct Language
    {
        const char *name;
        const std::vector<std::u16string> *words;
        int codePage;
    };
    for (const Language &language : {Language{"English", &english, 1252}, Language{"Russian", &russian, 1251}}) {
        const platform::CodePage &codePage = platform::CodePage::windows(language.codePage);
        const std::uint16_t key = 31337;
        // As older copies saved it: every line cut at its first zero byte, CR LF after each.
        std::string saved;
        for (const std::string &line : proseLines(*language.words, codePage, mib << 20, random)) {
            const std::string enciphered = tovrin::EncryptLine(line, key);
            saved += enciphered.substr(0, enciphered.find('\0')) + "\r\n";
        }
        const std::string file = folder + "/find_key_bench." + std::to_string(getpid()) + ".vkf";
        const std::string listing = file + ".out";
        std::ofstream(file, std::ios::binary) << saved;
        double best = 0;
        for (int run = 0; run < 5; ++run) {
            const double seconds = secondsOf({TOVRIN_CLI, "find-key", file}, listing);
            best = run == 0 ? seconds : std::min(best, seconds);
        }
        std::ifstream in(listing);
        std::string first;
        std::getline(in, first);
        const bool right = first.starts_with(std::to_string(key) + "\t" + std::to_string(language.codePage) + "\t");
        std::printf("%-8s %7.3f s  %6.1f MB/s  first: %s\n", language.name, best, saved.size() / best / 1e6,
                    right ? "the right key and code page" : first.c_str());
        unlink(file.c_str());
        unlink(listing.c_str());
    }
}
