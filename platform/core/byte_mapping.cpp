/*
 * Goes through Unicode both ways in one pass: a byte becomes a character in one table, which is
 * then looked up in the other.
 */
#include "platform/core/byte_mapping.h"

#include "platform/core/single_byte_tables.h"

namespace platform {

std::optional<ByteMapping> byteMappingBetween(std::string_view encoding, const CodePage &codePage)
{
    const SingleByteEncoding *table = singleByteEncodingNamed(encoding);
    if (!table)
        return std::nullopt;
    ByteMapping mapping;
    for (std::size_t byte = 0; byte < 256; ++byte) {
        const char16_t character = table->toUnicode[byte];
        const auto there = character == singleByteUndefined ? std::nullopt : codePage.fromUnicode(character);
        // A real question mark can map to '?' as well, so the flag, not the byte, tells a
        // substitute.
        mapping.toCodePage[byte] = there.value_or('?');
        mapping.lackedByCodePage[byte] = !there;

        const auto codePageCharacter = codePage.toUnicode(static_cast<unsigned char>(byte));
        const auto back = codePageCharacter ? table->fromUnicode(*codePageCharacter) : std::nullopt;
        mapping.fromCodePage[byte] = back.value_or('?');
        mapping.lackedByEncoding[byte] = !back;
    }
    return mapping;
}

} // namespace platform
