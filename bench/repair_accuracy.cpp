// How much of an old file --repair brings back: prose written for the tests, enciphered under many keys and saved
// as older copies saved it (every line up to its first zero byte, CR LF after it), read back line by line as
// tovrin-cli decrypt --repair reads it, under the models it reads prose by (both code pages, whatever the locale)
// and under those of one code page. An evaluation, not a timing: it prints, for each text and each choice of models,
// the share of lines without a zero byte that come back exactly, the share of texts with their number of lines, and
// what became of the CR LF pairs inside lines (brought back) and of the line breaks (joined by mistake).
//
//   build/dev/bin/repair_accuracy [--keys N]

#include "platform/command/text_recoding.h"
#include "platform/core/code_page.h"
#include "tovrin/cli/find_key/prose_models.h"
#include "tovrin/cli/repaired_lines.h"
#include "tovrin/core/line_cipher.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

class BytesSource final : public platform::ByteSource
{
public:
    explicit BytesSource(const std::string &bytes) : m_bytes(bytes) {}
    std::size_t read(char *buffer, std::size_t size) override
    {
        const std::size_t count = std::min(size, m_bytes.size() - m_at);
        std::memcpy(buffer, m_bytes.data() + m_at, count);
        m_at += count;
        return count;
    }

private:
    const std::string &m_bytes;
    std::size_t m_at = 0;
};

// The lines of a file of tests/data in a code page, its heading comment left out.
Lines prose(const std::string &name, int codePage)
{
    std::ifstream file(std::string(VESSIK_TEST_DATA) + "/" + name, std::ios::binary);
    const std::string utf8((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto recoder = platform::recoderToCodePage("UTF-8", platform::CodePage::windows(codePage));
    std::string bytes;
    recoder->convert(utf8, bytes);
    recoder->finish(bytes);
    Lines lines;
    for (std::size_t from = 0, end; from < bytes.size(); from = end + 1) {
        end = bytes.find('\n', from);
        if (end == std::string::npos)
            end = bytes.size();
        if (!(lines.empty() && bytes.compare(from, 1, "#") == 0))
            lines.push_back(bytes.substr(from, end - from));
    }
    return lines;
}

struct Tally
{
    std::size_t lines = 0; // without a zero byte once enciphered
    std::size_t linesBack = 0;
    std::size_t texts = 0;
    std::size_t textsWithTheirLines = 0;
    std::size_t textsOneLineTooMany = 0;
    std::size_t pairs = 0; // CR LF pairs inside a line's written part
    std::size_t pairsBack = 0;
    std::size_t breaks = 0;
    std::size_t breaksJoined = 0;
    std::size_t pairsSplitNearTheEnd = 0; // pairs 0 to 4 bytes before their line's end, split
};

void repairText(const Lines &plain, std::uint16_t key, const std::vector<tovrin::TextModel> &models, Tally &tally)
{
    std::string file;
    Lines expected;
    std::set<std::size_t> breaks;                           // where the CR of each line break lies
    std::vector<std::pair<std::size_t, std::size_t>> pairs; // each inner pair's place and the bytes after it
    for (const std::string &line : plain) {
        const std::string enciphered = tovrin::EncryptLine(line, key);
        const std::string written = enciphered.substr(0, enciphered.find('\0'));
        for (std::size_t at = written.find("\r\n"); at != std::string::npos; at = written.find("\r\n", at + 1))
            pairs.emplace_back(file.size() + at, written.size() - at - 2);
        tally.lines += written.size() == enciphered.size() ? 1 : 0;
        expected.push_back(enciphered);
        file += written;
        breaks.insert(file.size());
        file += "\r\n";
    }
    BytesSource source(file);
    tovrin::RepairedLines repaired(source, key, models);
    Lines got{""};
    std::set<std::size_t> gotBreaks;
    std::size_t at = 0;
    std::vector<tovrin::TextSegment> segments;
    while (repaired.read(segments)) {
        for (const tovrin::TextSegment &segment : segments) {
            got.back() += segment.bytes;
            at += segment.bytes.size();
            if (segment.endsLine) {
                got.emplace_back();
                gotBreaks.insert(at);
                at += 2;
            }
        }
        segments.clear();
    }
    if (got.back().empty())
        got.pop_back();
    // Lines back in their place: a longest common run of lines.
    std::vector<std::vector<std::size_t>> longest(expected.size() + 1, std::vector<std::size_t>(got.size() + 1, 0));
    for (std::size_t i = expected.size(); i-- > 0;) {
        for (std::size_t j = got.size(); j-- > 0;) {
            const bool counts = expected[i] == got[j] && expected[i].find('\0') == std::string::npos;
            longest[i][j] =
                std::max({longest[i + 1][j], longest[i][j + 1], counts ? longest[i + 1][j + 1] + 1 : std::size_t(0)});
        }
    }
    tally.linesBack += longest[0][0];
    ++tally.texts;
    tally.textsWithTheirLines += got.size() == expected.size() ? 1 : 0;
    tally.textsOneLineTooMany += got.size() == expected.size() + 1 ? 1 : 0;
    for (const std::size_t place : breaks) {
        ++tally.breaks;
        tally.breaksJoined += gotBreaks.count(place) == 0 ? 1 : 0;
    }
    for (const auto &[place, after] : pairs) {
        ++tally.pairs;
        const bool split = gotBreaks.count(place) > 0;
        tally.pairsBack += split ? 0 : 1;
        tally.pairsSplitNearTheEnd += split && after <= 4 ? 1 : 0;
    }
}

double percent(std::size_t part, std::size_t whole)
{
    return whole == 0 ? 100.0 : 100.0 * double(part) / double(whole);
}

} // namespace

int main(int argc, char **argv)
{
    std::size_t keys = 1500;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--keys") == 0)
            keys = std::stoul(argv[i + 1]);
    }
    struct Text
    {
        const char *name;
        const char *file;
        int codePage;
    };
    const Text texts[] = {{"English (prose/english.txt)", "prose/english.txt", 1252},
                          {"Russian (prose/russian.txt)", "prose/russian.txt", 1251},
                          {"English (prose_en.txt)", "prose_en.txt", 1252},
                          {"Russian (prose_ru.txt)", "prose_ru.txt", 1251}};
    const platform::CodePage &western = platform::CodePage::windows(1252);
    const platform::CodePage &cyrillic = platform::CodePage::windows(1251);
    struct Models
    {
        const char *name;
        std::vector<tovrin::TextModel> models;
    };
    const Models choices[] = {{"every code page (the default)", tovrin::repairModels(nullptr)},
                              {"--code-page 1252 alone", tovrin::repairModels(&western)},
                              {"--code-page 1251 alone", tovrin::repairModels(&cyrillic)}};
    std::printf("%zu keys a text; lines: of those without a zero byte, back exactly in place; texts: with their "
                "number of lines\n\n",
                keys);
    for (const Models &choice : choices) {
        std::printf("Models of %s\n", choice.name);
        for (const Text &text : texts) {
            const Lines plain = prose(text.file, text.codePage);
            Tally tally;
            for (std::size_t k = 0; k < keys; ++k)
                repairText(plain, static_cast<std::uint16_t>(11 + 43 * k), choice.models, tally);
            std::printf("  %-28s %3zu lines: lines %.3f%%, texts %.2f%% (one line too many %.2f%%); inner pairs "
                        "back %zu of %zu (%.1f%%), %zu split 0-4 bytes before the line's end; breaks joined %zu "
                        "of %zu (%.4f%%)\n",
                        text.name, plain.size(), percent(tally.linesBack, tally.lines),
                        percent(tally.textsWithTheirLines, tally.texts),
                        percent(tally.textsOneLineTooMany, tally.texts), tally.pairsBack, tally.pairs,
                        percent(tally.pairsBack, tally.pairs), tally.pairsSplitNearTheEnd, tally.breaksJoined,
                        tally.breaks, percent(tally.breaksJoined, tally.breaks));
            std::fflush(stdout);
        }
    }
    return 0;
}
