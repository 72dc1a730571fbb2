#pragma once

#include "platform/core/code_page.h"

#include <array>
#include <optional>
#include <string_view>

namespace platform {

// A single-byte encoding of the tables (single_byte_tables.h) and a code page, byte for byte: what each byte of
// the one is in the other. A byte whose character the other side lacks, or that its own side leaves undefined,
// becomes "?" and is marked.
struct ByteMapping
{
    std::array<unsigned char, 256> toCodePage{};
    std::array<bool, 256> lackedByCodePage{};
    std::array<unsigned char, 256> fromCodePage{};
    std::array<bool, 256> lackedByEncoding{};
};

// The mapping between the encoding of this name (as canonicalEncodingName() knows names) and the code page, or
// none for an encoding of more than one byte a character, or one the tables do not hold.
std::optional<ByteMapping> byteMappingBetween(std::string_view encoding, const CodePage &codePage);

} // namespace platform
