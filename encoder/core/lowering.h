#pragma once

#include <array>
#include <string>
#include <string_view>

namespace encoder {

// Lowercase in Windows-1251 as the system's case mapping gives it: every capital of the code page (А-Я, Ё, the
// Latin A-Z and the other Cyrillic capitals such as Ђ, Ґ, Ѕ) becomes its lowercase letter; every other byte,
// undefined ones included, stays. Entry b is the lowered byte b.
const std::array<char, 256> &windows1251LowerCaseTable();

// A lowered copy of a Windows-1251 text, exactly as long as the text. Cannot fail.
std::string lowerWindows1251(std::string_view text);

} // namespace encoder
