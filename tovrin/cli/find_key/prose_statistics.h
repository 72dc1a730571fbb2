#pragma once

#include <cstdint>
#include <string_view>

namespace tovrin {

// The punctuation marks of the prose models, and the kind each belongs to (its place in kMarkKinds): a dash is a
// dash and a quote a quote, whatever its form, so that typeset text and typed text read alike.
inline constexpr std::u16string_view kPunctuationMarks =
    u",.\u2026-\u2013\u2014'\"\u00AB\u00BB\u201C\u201D\u2018\u2019\u201E?!;:()/";
inline constexpr std::u16string_view kMarkKinds = u",..---\"\"\"\"\"\"\"\"\"?!::()/";
inline constexpr std::u16string_view kKindsOfMarks = u",.-\"?!:()/";

// How prose is made in a language, counted from texts of it by tools/prose_statistics.py. A character is one of
// these symbols: a letter, by its small form (0 to n - 1, in the order of `letters`), the space (n), a kind of
// punctuation mark (n + 1 on, in the order of kKindsOfMarks), a digit, anything else; a line's start counts as
// one more symbol before its first character.
struct LanguageStatistics
{
    std::string_view name;
    std::u16string_view letters;  // small
    std::u16string_view capitals; // in the same order
    // pairs[previous * columns + next]: how often `next` followed `previous`, for every symbol but the line's start
    // as `next` (columns = n + kKindsOfMarks.size() + 3).
    const std::uint32_t *pairs;
    // How often a letter was small and how often a capital, after a line's start, a space, a small letter, a
    // capital, a punctuation mark, a digit and anything else.
    const std::uint32_t (*cases)[2];
    // How often each of kPunctuationMarks occurred.
    const std::uint32_t *marks;

    std::size_t letterCount() const { return letters.size(); }
    std::size_t space() const { return letters.size(); }
    std::size_t firstMarkKind() const { return letters.size() + 1; }
    std::size_t digit() const { return firstMarkKind() + kKindsOfMarks.size(); }
    std::size_t other() const { return digit() + 1; }
    std::size_t lineStart() const { return other() + 1; }
    std::size_t columns() const { return other() + 1; }
};

extern const LanguageStatistics kEnglishStatistics;
extern const LanguageStatistics kRussianStatistics;

} // namespace tovrin
