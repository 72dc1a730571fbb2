#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tovrin {

// Every line of an area enciphered or deciphered in place, each on its own from the key: the same bytes as
// EncryptLine / DecryptLine on each line, done several lines at a time.
void EncryptLines(std::span<std::string> lines, std::uint16_t key);
void DecryptLines(std::span<std::string> lines, std::uint16_t key);

// The same for lines that lie in a buffer of the caller's, such as a piece of a file just read: each span is one
// line, worked on in place. The lines must not overlap.
void EncryptLines(std::span<const std::span<char>> lines, std::uint16_t key);
void DecryptLines(std::span<const std::span<char>> lines, std::uint16_t key);

} // namespace tovrin
