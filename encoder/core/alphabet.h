#pragma once

#include <string_view>

namespace encoder {

// The 34 symbols the encoder codes, as Windows-1251 bytes: the space, then the 33 lowercase Russian letters in
// alphabetical order with ё (0xB8) directly after е (0xE5), " абвгдеёжзийклмнопрстуфхцчшщъыьэюя". A symbol's
// index is its place counted from 0, its number that index plus 1.
inline constexpr std::string_view Alphabet{"\x20\xE0\xE1\xE2\xE3\xE4\xE5\xB8\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE"
                                           "\xEF\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF",
                                           34};

inline constexpr int AlphabetLength = static_cast<int>(Alphabet.size());

static_assert(AlphabetLength == 34);

} // namespace encoder
