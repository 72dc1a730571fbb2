#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tovrin {

// The line cipher: a byte-wise autokey stream cipher with a 16-bit state that starts at the key. Each byte is
// combined by exclusive-or with the state's high byte, then the state takes in the enciphered byte c:
// state = (state + c) * kLineCipherMultiplier + kLineCipherAddend, modulo 65536. Both directions feed the state
// with the enciphered byte, so each undoes the other.
inline constexpr std::uint16_t kLineCipherMultiplier = 25506;
inline constexpr std::uint16_t kLineCipherAddend = 35581;

// Accept every byte string (any byte value, any length) and every key, and return a string of the same length.
// Nothing is kept between calls: each line starts afresh from the key. They cannot fail.
std::string EncryptLine(std::string_view line, std::uint16_t key);
std::string DecryptLine(std::string_view line, std::uint16_t key);

// The same transforms into a caller's buffer of line.size() bytes. out may be line.data() itself (in place);
// any other overlap is not allowed.
void encryptLineInto(std::string_view line, char *out, std::uint16_t key);
void decryptLineInto(std::string_view line, char *out, std::uint16_t key);

} // namespace tovrin
