#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Ends the run when a property does not hold: the message says which and how, and libFuzzer saves the input
// that broke it as a crash file to run again.
[[noreturn]] inline void fail(const std::string &message)
{
    std::fprintf(stderr, "\nProperty failed: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

// Bytes in quotes, every one outside printable ASCII (and the quote and backslash) as \xNN, so that each byte of
// a failing case can be read off the message.
inline std::string quoted(std::string_view bytes)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string text = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            text += c;
        } else {
            text += "\\x";
            text += hexDigits[byte >> 4];
            text += hexDigits[byte & 0xF];
        }
    }
    return text + "\"";
}

// Lines as a list of quoted byte strings.
inline std::string quoted(const std::vector<std::string> &lines)
{
    std::string text = "[";
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i > 0 ? ", " : "") + quoted(lines[i]);
    return text + "]";
}

} // namespace fuzz
