#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin {

// The key value that a key text stands for, or std::nullopt when the text is rejected. Accepted: leading spaces
// (the space character only), then either a decimal number (optional "+" or "-", one or more digits, leading
// zeros allowed, within the signed 32-bit range) or a hexadecimal number (prefix "$", "x", "X", "0x" or "0X",
// no sign, one or more hex digits of which at most 8 after leading zeros, read as 32-bit two's complement),
// and nothing after the last digit.
std::optional<std::int32_t> StrToInt(std::string_view keyText);

// The decimal text of a value: "-" for negatives, no leading zeros, no sign otherwise.
std::string IntToStr(std::int32_t value);

// The 16-bit key the cipher receives: the key value modulo 65536, i.e. the low 16 bits of its two's complement.
std::uint16_t sixteenBitKey(std::int32_t keyValue);

} // namespace tovrin
