#include "encoder/core/lowering.h"

#include "platform/core/character_case.h"
#include "platform/core/code_page.h"

namespace encoder {

namespace {

// Read off the system's simple case mapping through the code page's own tables, so the letters come from a
// maintained source instead of a hand-typed list.
std::array<char, 256> deriveLowerCaseTable()
{
    const platform::CodePage &cp1251 = platform::CodePage::windows(1251);
    std::array<char, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        auto lowered = static_cast<unsigned char>(byte);
        if (const auto character = cp1251.toUnicode(lowered)) {
            const char16_t lower = platform::simpleLowercase(*character);
            // A lowercase letter the code page cannot hold leaves the byte as it was.
            if (lower != *character)
                lowered = cp1251.fromUnicode(lower).value_or(lowered);
        }
        table[static_cast<std::size_t>(byte)] = static_cast<char>(lowered);
    }
    return table;
}

} // namespace

const std::array<char, 256> &windows1251LowerCaseTable()
{
    static const std::array<char, 256> table = deriveLowerCaseTable();
    return table;
}

std::string lowerWindows1251(std::string_view text)
{
    const char *const table = windows1251LowerCaseTable().data();
    std::string lowered(text.size(), '\0');
    // Plain pointers: a char store may alias anything, and would make the compiler reload the string's.
    char *const out = lowered.data();
    const char *const in = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = table[static_cast<unsigned char>(in[i])];
    return lowered;
}

} // namespace encoder
