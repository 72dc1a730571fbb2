#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// The tables of the single-byte encodings the programs know on every system (tools/single_byte_tables writes
// them from ICU into single_byte_tables.cpp).

// What a byte decodes to where the encoding leaves it undefined.
inline constexpr char16_t singleByteUndefined = 0xFFFF;

// A character that is encoded otherwise than to the first byte that decodes to it: to `byte`, or to none (-1).
struct SingleByteException
{
    char16_t character;
    short byte;
};

struct SingleByteEncoding
{
    const char *canonicalName; // as ICU names it
    std::span<const char *const> names;
    int windowsCodePage; // 874, 1250 to 1258, or 0 for none of the ANSI code pages
    std::array<char16_t, 256> toUnicode;
    std::span<const SingleByteException> exceptions;

    // The byte a character is encoded to, or none.
    std::optional<unsigned char> fromUnicode(char16_t character) const;
};

extern const SingleByteEncoding singleByteEncodingTables[];
extern const std::size_t singleByteEncodingCount;

inline std::span<const SingleByteEncoding> singleByteEncodings()
{
    return {singleByteEncodingTables, singleByteEncodingCount};
}

// The encoding known by this name (any of its names, compared as comparableEncodingName() gives them), or none.
const SingleByteEncoding *singleByteEncodingNamed(std::string_view name);
// An encoding's name as ICU compares names: letters in lower case and digits, without the zeros that lead a
// number ("Windows-01251" and "windows1251" are one name).
std::string comparableEncodingName(std::string_view name);
// The table of a Windows ANSI code page, or none.
const SingleByteEncoding *windowsCodePageTable(int number);

} // namespace platform
