#pragma once

#include "platform/core/code_page.h"
#include "tests/support/unicode_text.h"

#include <string>
#include <string_view>

namespace encoder_testing {

// Test texts are written as UTF-8 literals and turned into the Windows-1251 bytes the coding works on.
inline std::string cp1251(std::string_view utf8)
{
    return platform::CodePage::windows(1251).encode(testing_support::utf16Of(utf8));
}

// Back to UTF-8, so that a failing comparison prints readable text.
inline std::string utf8(std::string_view bytes)
{
    return testing_support::utf8Of(platform::CodePage::windows(1251).decode(bytes));
}

} // namespace encoder_testing
