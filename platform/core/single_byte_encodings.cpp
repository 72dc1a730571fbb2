/*
 * Finds single-byte encodings in the fixed tables and encodes characters with them. Both lookups
 * walk the tables in order and return a pointer into them, so the first match wins and the caller
 * frees nothing. Names match when both sides reduce to the same comparable form, which is worked
 * out anew at each comparison.
 */
#include "platform/core/single_byte_tables.h"

namespace platform {

std::string comparableEncodingName(std::string_view name)
{
    std::string kept;
    bool afterDigit = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c >= 'A' && c <= 'Z') {
            kept += static_cast<char>(c - 'A' + 'a');
            afterDigit = false;
        } else if (c >= 'a' && c <= 'z') {
            kept += c;
            afterDigit = false;
        } else if (c >= '0' && c <= '9') {
            const bool digitFollows = i + 1 < name.size() && name[i + 1] >= '0' && name[i + 1] <= '9';
            // A zero goes only at the head of a number with more digits after it: "007" gives "7",
            // "100" stays whole and "00" gives "0".
            if (c != '0' || afterDigit || !digitFollows)
                kept += c;
            afterDigit = c != '0' || afterDigit;
        } else {
            afterDigit = false;
        }
    }
    return kept;
}

std::optional<unsigned char> SingleByteEncoding::fromUnicode(char16_t character) const
{
    // The exceptions come first because they overrule the scan below, which would give the lowest
    // byte that decodes to the character.
    for (const SingleByteException &exception : exceptions) {
        if (exception.character == character)
            return exception.byte < 0 ? std::nullopt : std::optional<unsigned char>(exception.byte);
    }
    // Undefined bytes hold this value in the table, so the scan would take the first of them for a
    // match.
    if (character == singleByteUndefined)
        return std::nullopt;
    for (std::size_t byte = 0; byte < toUnicode.size(); ++byte) {
        if (toUnicode[byte] == character)
            return static_cast<unsigned char>(byte);
    }
    return std::nullopt;
}

const SingleByteEncoding *singleByteEncodingNamed(std::string_view name)
{
    const std::string wanted = comparableEncodingName(name);
    // The comparable form drops a NUL like any punctuation, so a name holding one has to be
    // refused here.
    if (wanted.empty() || name.find('\0') != std::string_view::npos)
        return nullptr;
    for (const SingleByteEncoding &encoding : singleByteEncodings()) {
        if (comparableEncodingName(encoding.canonicalName) == wanted)
            return &encoding;
        for (const char *alias : encoding.names) {
            if (comparableEncodingName(alias) == wanted)
                return &encoding;
        }
    }
    return nullptr;
}

const SingleByteEncoding *windowsCodePageTable(int number)
{
    for (const SingleByteEncoding &encoding : singleByteEncodings()) {
        // 0 marks the tables without a code page, so asking for 0 must match none of them.
        if (number != 0 && encoding.windowsCodePage == number)
            return &encoding;
    }
    return nullptr;
}

} // namespace platform
