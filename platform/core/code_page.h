#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A single-byte Windows code page, read once from the tables kept in the tree (single_byte_tables.h) into lookup
// arrays in both directions.
class CodePage
{
public:
    // The code page of the given Windows number (874, 1250 to 1258), built on first use and kept for the
    // program's life. Throws std::invalid_argument for any other number.
    static const CodePage &windows(int number);

    int number() const { return m_number; }

    // The character of a byte, or std::nullopt where the code page leaves the byte undefined.
    std::optional<char16_t> toUnicode(unsigned char byte) const;
    // The byte of a character, or std::nullopt where the code page has no such character.
    std::optional<unsigned char> fromUnicode(char16_t character) const;

    // Whole-string forms: undefined bytes decode to U+FFFD; characters the code page lacks (a surrogate pair
    // counts as one character) encode to `substitute`.
    std::u16string decode(std::string_view bytes) const;
    std::string encode(std::u16string_view text, char substitute = '?') const;

private:
    explicit CodePage(int number);

    int m_number;
    std::array<char16_t, 256> m_toUnicode{};
    std::array<bool, 256> m_defined{};
    std::vector<short> m_fromUnicode; // 65536 entries, -1 where the character has no byte
};

// The ANSI code page that Windows chooses for the language of a POSIX locale name ("ru_RU.UTF-8" -> 1251).
// Languages without a code page of their own, "C", "POSIX" and the empty name give 1252.
int ansiCodePageForLocale(std::string_view localeName);

// The same for the locale this process runs in: the first set one of LC_ALL, LC_CTYPE and LANG; on Windows the
// system's own ANSI code page, 1252 where it is none of these.
int systemAnsiCodePage();

} // namespace platform
