// Finding a lost key: the scores of all keys at once, by single bytes and by pairs of bytes, against deciphering
// with each key, and the right key first on enciphered prose of a few lines, over many keys.

#include "platform/command/text_recoding.h"
#include "platform/core/code_page.h"
#include "tovrin/cli/find_key/byte_pair_search.h"
#include "tovrin/cli/find_key/key_ranking.h"
#include "tovrin/cli/find_key/prose_models.h"
#include "tovrin/cli/find_key/single_byte_search.h"
#include "tovrin/core/line_cipher.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using tovrin::SingleByteSearch;
using tovrin::TextModel;

std::vector<TextModel> randomModels(std::mt19937 &random, std::size_t count)
{
    std::uniform_real_distribution<double> score(-20.0, 0.0);
    std::vector<TextModel> models(count);
    for (TextModel &model : models) {
        for (double &s : model.lineStart)
            s = score(random);
        for (double &s : model.inLine)
            s = score(random);
    }
    return models;
}

// A key's score the slow way: every line deciphered with it and its bytes looked up, under the best model.
double scoreByDeciphering(const std::vector<TextModel> &models, const std::vector<std::string> &lines,
                          std::uint16_t key)
{
    double best = 0;
    for (std::size_t m = 0; m < models.size(); ++m) {
        double total = 0;
        for (const std::string &line : lines) {
            const std::string plain = tovrin::DecryptLine(line, key);
            for (std::size_t i = 0; i < plain.size(); ++i) {
                const auto byte = static_cast<unsigned char>(plain[i]);
                total += i == 0 ? models[m].lineStart[byte] : models[m].inLine[byte];
            }
        }
        if (m == 0 || total > best)
            best = total;
    }
    return best;
}

TEST(SingleByteSearch, ScoresEveryKeyAsDecipheringWithItWould)
{
    std::mt19937 random(21);
    for (int round = 0; round < 4; ++round) {
        const std::vector<TextModel> models = randomModels(random, 1 + round % 2);
        std::vector<std::string> lines(1 + random() % 4);
        for (std::string &line : lines) {
            line.resize(random() % 30); // shorter and longer than the 16 bytes the key reaches
            for (char &c : line)
                c = static_cast<char>(random());
        }
        SingleByteSearch search(models);
        for (const std::string &line : lines) {
            // In pieces, as read from a file.
            for (std::size_t at = 0; at < line.size();) {
                const std::size_t length = std::min<std::size_t>(line.size() - at, 1 + random() % 7);
                search.addPiece(std::string_view(line).substr(at, length));
                at += length;
            }
            search.endLine();
        }
        const std::vector<tovrin::KeyScore> scores = search.keyScores();
        ASSERT_EQ(scores.size(), SingleByteSearch::kKeys);
        for (std::size_t key = 0; key < SingleByteSearch::kKeys; ++key) {
            const double expected = scoreByDeciphering(models, lines, static_cast<std::uint16_t>(key));
            ASSERT_NEAR(scores[key].total, expected, 1e-6 * (1 + std::abs(expected)))
                << "round " << round << " key " << key;
        }
    }
}

TEST(SingleByteSearch, CountsTheBytesTheKeyReaches)
{
    std::mt19937 random(1);
    SingleByteSearch search(randomModels(random, 1));
    search.addPiece(std::string(40, 'x'));
    search.endLine();
    search.addPiece(std::string(5, 'y'));
    search.endLine();
    EXPECT_EQ(search.keyBytes(), 16u + 5u);
    EXPECT_EQ(search.otherBytes(), 24u);
}

std::vector<tovrin::PairScores> randomPairModels(std::mt19937 &random, std::size_t count)
{
    std::uniform_real_distribution<float> score(-20.0f, 0.0f);
    std::vector<tovrin::PairScores> models(count, tovrin::PairScores(tovrin::kPairRows * 256));
    for (tovrin::PairScores &model : models) {
        for (float &s : model)
            s = score(random);
    }
    return models;
}

// A key's score by pairs the slow way: every line deciphered with it and each byte looked up after the one before
// it, the first after a line's start.
double pairScoreByDeciphering(const tovrin::PairScores &model, const std::vector<std::string> &lines, std::uint16_t key)
{
    double total = 0;
    for (const std::string &line : lines) {
        const std::string plain = tovrin::DecryptLine(line, key);
        std::size_t previous = tovrin::kLineStartRow;
        for (const char c : plain) {
            const auto byte = static_cast<unsigned char>(c);
            total += model[previous * 256 + byte];
            previous = byte;
        }
    }
    return total;
}

TEST(BytePairSearch, ScoresEveryKeyAsDecipheringWithItWould)
{
    std::mt19937 random(22);
    for (int round = 0; round < 3; ++round) {
        const std::vector<tovrin::PairScores> models = randomPairModels(random, 1 + round % 2);
        std::vector<std::string> lines(1 + random() % 4);
        for (std::string &line : lines) {
            line.resize(random() % 40); // shorter and longer than the 17 pairs the key reaches
            for (char &c : line)
                c = static_cast<char>(random());
        }
        tovrin::BytePairSearch search(models);
        std::size_t keyBytes = 0;
        for (const std::string &line : lines) {
            for (std::size_t at = 0; at < line.size();) {
                const std::size_t length = std::min<std::size_t>(line.size() - at, 1 + random() % 7);
                search.addPiece(std::string_view(line).substr(at, length));
                at += length;
            }
            search.endLine();
            keyBytes += std::min<std::size_t>(line.size(), 16);
        }
        EXPECT_EQ(search.keyBytes(), keyBytes);
        for (std::size_t m = 0; m < models.size(); ++m) {
            const std::vector<double> scores = search.keyScores(m);
            ASSERT_EQ(scores.size(), SingleByteSearch::kKeys);
            for (std::size_t key = 0; key < SingleByteSearch::kKeys; key += 1 + random() % 5) {
                const double expected = pairScoreByDeciphering(models[m], lines, static_cast<std::uint16_t>(key));
                ASSERT_NEAR(scores[key] + search.commonScore(m), expected, 1e-3 * (1 + std::abs(expected)))
                    << "round " << round << " model " << m << " key " << key;
            }
        }
    }
}

// --- Prose, written for this test.

const std::vector<std::string> kEnglishStory = {
    "The ferry left the harbour a little after six, and by then the fog had lifted",
    "from the water. Most of the passengers stayed below, drinking tea from paper",
    "cups and reading yesterday's newspapers, but a boy in a yellow coat stood at",
    "the rail and counted the gulls that followed the wake. His grandmother had",
    "told him that every gull was a sailor who had forgotten the way home, and he",
    "wanted to know how many of them there were. When the island came into view he",
    "had reached forty-one, and he was not sure whether the one with the broken",
    "feather had been counted twice. The captain sounded the horn, the gulls rose",
    "all at once, and the boy decided that forty would be a fair number to report.",
    "On the pier a woman in a grey scarf was waving with both hands.",
};

const std::vector<std::string> kEnglishLetter = {
    "Dear Margaret,",
    "Thank you for the parcel, which arrived on Tuesday in perfect condition.",
    "The jam is already half gone, and the children ask for more every morning.",
    "We have had rain for nine days now, and the river is higher than last year.",
    "Father says the bridge will hold, but he says that every spring.",
    "Please write soon and tell us whether you will come in August.",
    "With love from all of us,",
    "Thomas",
};

const std::vector<std::string> kRussianStory = {
    "Утром над рекой стоял густой туман, и лодки у причала казались серыми",
    "тенями. Старик сторож вышел из будки, закурил и долго смотрел на воду,",
    "будто ждал кого-то с того берега. Потом он вернулся, поставил чайник и",
    "включил радио, где передавали прогноз погоды на неделю вперёд. Обещали",
    "дожди, ветер с севера и похолодание к выходным. Сторож покачал головой:",
    "в его годы такие новости уже не пугали, а скорее напоминали о том, что",
    "лето снова прошло слишком быстро. К полудню туман рассеялся, и на другом",
    "берегу показалась деревня с белой церковью и длинным рядом берёз.",
};

const std::vector<std::string> kRussianLetter = {
    "Дорогая Аня!",
    "Пишу тебе из Казани, где мы остановились на три дня.",
    "Город оказался гораздо больше, чем я думала, и очень зелёный.",
    "Вчера мы гуляли по набережной до самой темноты, а потом пили чай.",
    "Завтра едем дальше, в Самару, а оттуда уже домой.",
    "Обнимаю тебя и жду письма.",
    "Твоя Лена",
};

std::vector<std::string> inCodePage(const std::vector<std::string> &utf8Lines, const platform::CodePage &codePage)
{
    std::vector<std::string> lines;
    for (const std::string &line : utf8Lines) {
        const auto recoder = platform::recoderToCodePage("UTF-8", codePage);
        std::string bytes;
        recoder->convert(line, bytes);
        recoder->finish(bytes);
        lines.push_back(bytes);
    }
    return lines;
}

struct ProseCase
{
    const char *name;
    const std::vector<std::string> *text;
    int codePage;
};

class ProseKeys : public testing::TestWithParam<ProseCase>
{
};

TEST_P(ProseKeys, RightKeyComesFirstOnThreeLinesOrMore)
{
    const platform::CodePage &codePage = platform::CodePage::windows(GetParam().codePage);
    const std::vector<std::string> text = inCodePage(*GetParam().text, codePage);
    std::vector<TextModel> models;
    for (const tovrin::ProseModel &model : tovrin::proseModels(codePage))
        models.push_back(model.bytes);
    std::mt19937 random(static_cast<unsigned>(GetParam().codePage + text.size()));
    for (int round = 0; round < 60; ++round) {
        const std::size_t count = 3 + random() % 3;
        const std::size_t first = random() % (text.size() - count + 1);
        const auto key = static_cast<std::uint16_t>(random());
        std::vector<std::string> enciphered;
        SingleByteSearch search(models);
        for (std::size_t i = first; i < first + count; ++i) {
            enciphered.push_back(tovrin::EncryptLine(text[i], key));
            search.addPiece(enciphered.back());
            search.endLine();
        }
        const auto families = tovrin::rankKeys(search.keyScores(), 1);
        ASSERT_EQ(families.size(), 1u);
        const std::uint16_t found = families.front().front().key;
        if (found == key)
            continue;
        // Another key is as good only when it deciphers the same text.
        for (std::size_t i = 0; i < enciphered.size(); ++i)
            ASSERT_EQ(tovrin::DecryptLine(enciphered[i], found), text[first + i])
                << "key " << key << " lost to " << found << ", lines " << first << " to " << first + count - 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ProseKeys,
                         testing::Values(ProseCase{"EnglishStoryWestern", &kEnglishStory, 1252},
                                         ProseCase{"EnglishStoryCyrillic", &kEnglishStory, 1251},
                                         ProseCase{"EnglishLetterWestern", &kEnglishLetter, 1252},
                                         ProseCase{"EnglishLetterCyrillic", &kEnglishLetter, 1251},
                                         ProseCase{"RussianStory", &kRussianStory, 1251},
                                         ProseCase{"RussianLetter", &kRussianLetter, 1251}),
                         [](const testing::TestParamInfo<ProseCase> &row) { return std::string(row.param.name); });

TEST(ProseModels, HoldRussianOnlyWhereTheCodePageHasItsLetters)
{
    EXPECT_EQ(tovrin::proseModels(platform::CodePage::windows(1251)).size(), 2u);
    EXPECT_EQ(tovrin::proseModels(platform::CodePage::windows(1252)).size(), 1u);
}

TEST(ProseModels, OfEveryCodePageAreEnglishIn1252AndRussianIn1251)
{
    const std::vector<tovrin::ProseModel> models = tovrin::proseModelsOfEveryCodePage();
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0].language, "English");
    EXPECT_EQ(models[0].codePage, 1252);
    EXPECT_EQ(models[1].language, "Russian");
    EXPECT_EQ(models[1].codePage, 1251);
}

// Every model gives each byte a probability, alone and after every byte, and they add up to one: so that no
// language or code page scores better for a looser model.
TEST(ProseModels, AreProbabilitiesOfEveryByte)
{
    const auto total = [](const float *scores) {
        double sum = 0;
        for (std::size_t byte = 0; byte < 256; ++byte)
            sum += std::exp2(scores[byte]);
        return sum;
    };
    for (const int codePage : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
        for (const tovrin::ProseModel &model : tovrin::proseModels(platform::CodePage::windows(codePage))) {
            SCOPED_TRACE(std::string(model.language) + " in " + std::to_string(codePage));
            for (const tovrin::ByteScores *scores : {&model.bytes.lineStart, &model.bytes.inLine}) {
                double sum = 0;
                for (const double score : *scores)
                    sum += std::exp2(score);
                EXPECT_NEAR(sum, 1.0, 1e-9);
            }
            for (std::size_t previous = 0; previous < tovrin::kPairRows; ++previous)
                ASSERT_NEAR(total(model.pairs.data() + previous * 256), 1.0, 1e-5) << "after byte " << previous;
        }
    }
}

// The models say what prose is: a common pair of letters far likelier than a rare one, a capital likelier at a
// line's start than within a word, a control character as good as never.
TEST(ProseModels, KnowWhichCharacterFollowsWhich)
{
    const tovrin::ProseModel english = tovrin::proseModels(platform::CodePage::windows(1252)).front();
    const auto pair = [&english](unsigned char previous, unsigned char next) {
        return english.pairs[previous * 256 + next];
    };
    EXPECT_GT(pair('t', 'h'), pair('q', 'z') + 8);
    EXPECT_GT(pair('q', 'u'), pair('q', 'e') + 4);
    EXPECT_GT(english.pairs[tovrin::kLineStartRow * 256 + 'T'], pair('a', 'T') + 4);
    EXPECT_LT(pair('a', '\x01'), -20);
    const tovrin::ProseModel russian = tovrin::proseModels(platform::CodePage::windows(1251)).back();
    const auto cyrillic = [](char16_t c) { return *platform::CodePage::windows(1251).fromUnicode(c); };
    EXPECT_GT(russian.pairs[cyrillic(u'с') * 256 + cyrillic(u'т')],
              russian.pairs[cyrillic(u'ъ') * 256 + cyrillic(u'ы')] + 8);
}

// --- Ranking.

std::vector<tovrin::KeyScore> scoresOf(std::initializer_list<std::pair<std::uint16_t, double>> given)
{
    std::vector<tovrin::KeyScore> scores(SingleByteSearch::kKeys, tovrin::KeyScore{-1000.0, 0});
    for (const auto &[key, score] : given)
        scores[key].total = score;
    return scores;
}

std::vector<std::vector<std::uint16_t>> keysOf(const std::vector<std::vector<tovrin::RankedKey>> &families)
{
    std::vector<std::vector<std::uint16_t>> keys;
    for (const auto &family : families) {
        keys.emplace_back();
        for (const tovrin::RankedKey &ranked : family)
            keys.back().push_back(ranked.key);
    }
    return keys;
}

struct RankCase
{
    const char *name;
    std::vector<std::pair<std::uint16_t, double>> scores;
    std::size_t top;
    std::vector<std::vector<std::uint16_t>> families;
};

class Ranking : public testing::TestWithParam<RankCase>
{
};

TEST_P(Ranking, ListsTheBestKeysWithTheirFamilies)
{
    std::vector<tovrin::KeyScore> scores(SingleByteSearch::kKeys, tovrin::KeyScore{-1000.0, 0});
    for (const auto &[key, score] : GetParam().scores)
        scores[key].total = score;
    EXPECT_EQ(keysOf(tovrin::rankKeys(scores, GetParam().top)), GetParam().families);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Ranking,
    testing::Values(
        RankCase{"BestFirst", {{7, 3.0}, {9, 5.0}, {11, 4.0}}, 3, {{9}, {11}, {7}}},
        // 0x1234 and 0x9234 share their low byte: the family stands where its best key stands.
        RankCase{"FamilyTogether", {{0x1234, 9.0}, {0x0001, 8.0}, {0x9234, 7.0}}, 3, {{0x1234, 0x9234}, {0x0001}}},
        RankCase{"OnlyTheTopOnes", {{0x1234, 9.0}, {0x0001, 8.0}, {0x9234, 7.0}}, 2, {{0x1234}, {0x0001}}},
        RankCase{"TiesInKeyOrder", {{301, 1.0}, {44, 1.0}}, 2, {{44}, {301}}}),
    [](const testing::TestParamInfo<RankCase> &row) { return std::string(row.param.name); });

TEST(RankingAdmitted, KeepsOnlyTheAdmittedKeys)
{
    const auto families =
        tovrin::rankKeys(scoresOf({{1, 5.0}, {2, 4.0}, {3, 3.0}}), 2, [](std::uint16_t key) { return key != 1; });
    EXPECT_EQ(keysOf(families), (std::vector<std::vector<std::uint16_t>>{{2}, {3}}));
    EXPECT_TRUE(tovrin::rankKeys(scoresOf({}), 5, [](std::uint16_t) { return false; }).empty());
}

} // namespace
