#pragma once

// The line cipher in its plain form, one byte after the other, exactly as the cipher is defined: each byte is
// xor-ed with the high byte of a 16-bit state, then the state takes in the enciphered byte as
// state = (state + enciphered) * kLineCipherMultiplier + kLineCipherAddend (mod 65536), starting from the key.
//
// The program never runs this: line_cipher.cpp (one line, with an assembly chain for enciphering and vectors for
// deciphering) and line_cipher_batch.cpp (many lines side by side in vector lanes) are the fast forms. They are
// held equal to this one by the random lines of the cipher's tests (beside known answers worked out apart from
// this code) and by the line_cipher_fuzz target on any bytes and keys; ./test also runs the cipher's tests on a
// build of the fast files' own plain branches (VESSIK_PLAIN_CIPHER). cipher_bench times this form beside them.

#include "tovrin/core/line_cipher.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tovrin::plain {

inline std::string cipherLine(std::string_view line, std::uint16_t key, bool encrypt)
{
    std::uint16_t state = key;
    std::string out(line.size(), '\0');
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto in = static_cast<std::uint8_t>(line[i]);
        const auto result = static_cast<std::uint8_t>(in ^ (state >> 8));
        out[i] = static_cast<char>(result);
        const std::uint8_t enciphered = encrypt ? result : in;
        state =
            static_cast<std::uint16_t>((std::uint32_t(state) + enciphered) * kLineCipherMultiplier + kLineCipherAddend);
    }
    return out;
}

inline std::string encryptLine(std::string_view line, std::uint16_t key)
{
    return cipherLine(line, key, true);
}

inline std::string decryptLine(std::string_view line, std::uint16_t key)
{
    return cipherLine(line, key, false);
}

} // namespace tovrin::plain
