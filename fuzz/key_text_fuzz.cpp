// Key texts: StrToInt against a plain reading of the rules for a key text, and IntToStr read back by StrToInt.

#include "fuzz/fuzz_check.h"
#include "tovrin/core/key_text.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

template <typename Predicate> bool allOf(std::string_view text, Predicate predicate)
{
    for (const char c : text) {
        if (!predicate(c))
            return false;
    }
    return true;
}

std::string_view withoutLeadingZeros(std::string_view digits)
{
    while (!digits.empty() && digits.front() == '0')
        digits.remove_prefix(1);
    return digits;
}

// One or more hex digits, at most 8 of them after the leading zeros, taken as the bits of a 32-bit value.
std::optional<std::int32_t> hexValue(std::string_view digits)
{
    if (digits.empty() || !allOf(digits, isHexDigit))
        return std::nullopt;
    const std::string_view significant = withoutLeadingZeros(digits);
    if (significant.size() > 8)
        return std::nullopt;
    const unsigned long bits = significant.empty() ? 0 : std::stoul(std::string(significant), nullptr, 16);
    return std::bit_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

// An optional sign, then one or more decimal digits whose value lies in the signed 32-bit range.
std::optional<std::int32_t> decimalValue(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !allOf(text, isDigit))
        return std::nullopt;
    const std::string_view significant = withoutLeadingZeros(text);
    if (significant.size() > 10) // 2147483648 has 10 digits
        return std::nullopt;
    long long value = significant.empty() ? 0 : std::stoll(std::string(significant));
    if (negative)
        value = -value;
    if (value < -2147483648LL || value > 2147483647LL)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// The key value a text stands for: spaces, then a hex prefix and hex digits, or else a decimal number.
std::optional<std::int32_t> modelValue(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (text.starts_with(prefix))
            return hexValue(text.substr(prefix.size()));
    }
    return decimalValue(text);
}

std::string shown(std::optional<std::int32_t> value)
{
    return value ? std::to_string(*value) : std::string("rejected");
}

void checkReadsBack(std::int32_t value)
{
    const std::string text = tovrin::IntToStr(value);
    if (text != std::to_string(value))
        fuzz::fail("IntToStr(" + std::to_string(value) + ") gave " + fuzz::quoted(text));
    if (tovrin::StrToInt(text) != value)
        fuzz::fail("StrToInt(IntToStr(" + std::to_string(value) + ")) gave " + shown(tovrin::StrToInt(text)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::optional<std::int32_t> value = tovrin::StrToInt(text);
    const std::optional<std::int32_t> expected = modelValue(text);
    if (value != expected)
        fuzz::fail("StrToInt(" + fuzz::quoted(text) + ") gave " + shown(value) + ", the rules give " + shown(expected));
    if (value)
        checkReadsBack(*value);

    // Any value, not only those the fuzzer's texts happen to spell, reads back from its decimal text.
    if (size >= 4) {
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < 4; ++i)
            bits = bits << 8 | data[i];
        checkReadsBack(std::bit_cast<std::int32_t>(bits));
    }
    return 0;
}
