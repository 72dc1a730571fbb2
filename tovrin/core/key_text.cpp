#include "tovrin/core/key_text.h"

#include <array>
#include <charconv>
#include <limits>

namespace tovrin {
namespace {

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool isDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The length of a hexadecimal prefix at the start of text, or 0 when there is none.
std::size_t hexPrefixLength(std::string_view text)
{
    if (text.starts_with("0x") || text.starts_with("0X")) {
        return 2;
    }
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
        return 1;
    }
    return 0;
}

std::optional<std::int32_t> parseHexDigits(std::string_view digits)
{
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    int significantDigits = 0;
    for (const char c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        if (significantDigits > 0 || digit != 0) {
            if (++significantDigits > 8) {
                return std::nullopt;
            }
        }
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(value); // two's complement: 8 digits from 8 up are negative
}

std::optional<std::int32_t> parseDecimal(std::string_view text)
{
    bool negative = false;
    if (text.starts_with('+') || text.starts_with('-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // The magnitude is capped just past the range so that any number of leading zeros or digits stays exact.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (const char c : text) {
        if (!isDecimalDigit(c)) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > kLimit) {
            return std::nullopt;
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

std::optional<std::int32_t> StrToInt(std::string_view keyText)
{
    const std::size_t firstNonSpace = keyText.find_first_not_of(' ');
    if (firstNonSpace == std::string_view::npos) {
        return std::nullopt; // empty or spaces only
    }
    const std::string_view number = keyText.substr(firstNonSpace);
    if (const std::size_t prefix = hexPrefixLength(number); prefix != 0) {
        return parseHexDigits(number.substr(prefix));
    }
    return parseDecimal(number);
}

std::string IntToStr(std::int32_t value)
{
    std::array<char, 12> buffer{}; // "-2147483648" is the longest
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::uint16_t sixteenBitKey(std::int32_t keyValue)
{
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(keyValue) & 0xFFFFu);
}

} // namespace tovrin
