#include "platform/core/character_case.h"

#include <windows.h>

namespace platform {

char16_t simpleLowercase(char16_t character)
{
    // The invariant locale's linguistic casing is Unicode's simple mapping, the same in every user's locale.
    const wchar_t in = static_cast<wchar_t>(character);
    wchar_t out = 0;
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING, &in, 1, &out, 1, nullptr,
                      nullptr, 0) != 1)
        return character;
    return static_cast<char16_t>(out);
}

} // namespace platform
