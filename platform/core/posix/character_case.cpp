/*
 * Lowercases one UTF-16 unit through ICU, keeping it where the result would not fit.
 */
#include "platform/core/character_case.h"

#include <unicode/uchar.h>

namespace platform {

char16_t simpleLowercase(char16_t character)
{
    const UChar32 lower = u_tolower(character);
    return lower <= 0xFFFF ? static_cast<char16_t>(lower) : character;
}

} // namespace platform
