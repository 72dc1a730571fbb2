#pragma once

// The coding in its plain form, a position at a time, as the square defines it. Encoding adds the Alphabet indices
// of the lowered message symbol and of the key-stream symbol (the lowered key repeated); a symbol outside the
// Alphabet counts as the last symbol of its text before it that is in it, and a position with no such symbol yet
// keeps its lowered message symbol. Decoding subtracts the key-stream symbol's index from the code symbol's; a
// position where either is outside the Alphabet keeps its lowered code symbol. An empty key codes nothing: the
// text comes back lowered.
//
// The program never runs this: coding.cpp works out, once per key, a table of what every byte becomes at every
// key-stream number, so that a long text costs one lookup a symbol. The two are held equal by the coding tests and
// by the coding_fuzz target on any bytes and keys; encoder_bench times this form beside the fast one.

#include "encoder/core/alphabet.h"
#include "encoder/core/lowering.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace encoder::plain {

// The index of a symbol in the Alphabet, or -1 for any other byte.
inline int indexOf(char symbol)
{
    const std::size_t index = Alphabet.find(symbol);
    return index == std::string_view::npos ? -1 : static_cast<int>(index);
}

inline char symbolAt(int index)
{
    return Alphabet[static_cast<std::size_t>(index % AlphabetLength)];
}

inline std::string encodeMessage(std::string_view message, std::string_view key)
{
    const std::string text = lowerWindows1251(message);
    const std::string stream = lowerWindows1251(key);
    if (stream.empty())
        return text;
    std::string code = text;
    int row = -1;
    int column = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (const int index = indexOf(text[i]); index >= 0)
            row = index;
        if (const int index = indexOf(stream[i % stream.size()]); index >= 0)
            column = index;
        if (row >= 0 && column >= 0)
            code[i] = symbolAt(row + column);
    }
    return code;
}

inline std::string decodeMessage(std::string_view code, std::string_view key)
{
    const std::string symbols = lowerWindows1251(code);
    const std::string stream = lowerWindows1251(key);
    if (stream.empty())
        return symbols;
    std::string text = symbols;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const int codeIndex = indexOf(symbols[i]);
        const int keyIndex = indexOf(stream[i % stream.size()]);
        if (codeIndex >= 0 && keyIndex >= 0)
            text[i] = symbolAt(codeIndex - keyIndex + AlphabetLength);
    }
    return text;
}

} // namespace encoder::plain
