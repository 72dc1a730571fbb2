#pragma once

#include "code_page.h"

#include <string>
#include <string_view>
#include <unicode/unistr.h>

namespace encoder_testing {

// Test texts are written as UTF-8 literals and turned into the Windows-1251 bytes the coding works on.
inline std::string cp1251(std::string_view utf8)
{
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    return platform::CodePage::windows(1251).encode(
        std::u16string_view(text.getBuffer(), static_cast<std::size_t>(text.length())));
}

// Back to UTF-8, so that a failing comparison prints readable text.
inline std::string utf8(std::string_view bytes)
{
    const std::u16string characters = platform::CodePage::windows(1251).decode(bytes);
    std::string out;
    icu::UnicodeString(characters.data(), static_cast<int32_t>(characters.size())).toUTF8String(out);
    return out;
}

} // namespace encoder_testing
