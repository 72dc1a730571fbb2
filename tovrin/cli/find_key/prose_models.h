#pragma once

#include "platform/core/code_page.h"
#include "tovrin/cli/find_key/byte_pair_search.h"
#include "tovrin/cli/find_key/single_byte_search.h"

#include <string_view>
#include <vector>

namespace tovrin {

// A language in a code page: how likely each byte is, alone and after each other byte, in prose of the language
// stored in the code page.
struct ProseModel
{
    std::string_view language; // "English", "Russian"
    int codePage;
    TextModel bytes;
    PairScores pairs;
};

// The models of English prose in the code page and, where the code page holds the Russian letters, of Russian
// prose, built from how often each kind of character follows each other in texts of each language (letters by
// their small form, the space, kinds of punctuation, digits; capitals by what they follow).
std::vector<ProseModel> proseModels(const platform::CodePage &codePage);

// The single-byte models alone of proseModels(codePage), for weighing a line's bytes one by one.
std::vector<TextModel> byteModels(const platform::CodePage &codePage);

// The models of every language in the code page it is stored in: English in 1252, Russian in 1251. English reads
// alike in every code page but for a few rare characters.
std::vector<ProseModel> proseModelsOfEveryCodePage();

// The single-byte models that --repair weighs a line's bytes by: those of every code page, as find-key reads a
// text whatever the locale, or of the one code page given.
std::vector<TextModel> repairModels(const platform::CodePage *codePage);

} // namespace tovrin
