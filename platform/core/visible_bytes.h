#pragma once

#include "platform/core/code_page.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Shows every byte value as its own visible character and reads it back unchanged, so that a text area
// can hold any byte string: control bytes as Unicode control pictures (0 as U+2400, 127 as U+2421), bytes
// the code page leaves undefined as the Braille pattern of their bits (U+2800 + byte), every other byte as
// its character in the code page. Characters without a byte read back as '?'.
class VisibleByteMap
{
public:
    explicit VisibleByteMap(const CodePage &codePage);

    char16_t toVisible(unsigned char byte) const { return m_visible[byte]; }
    unsigned char toByte(char16_t character) const
    {
        const short byte = m_bytes[character];
        return byte < 0 ? static_cast<unsigned char>('?') : static_cast<unsigned char>(byte);
    }

    std::u16string toText(std::string_view bytes) const;
    // A surrogate pair reads back as one '?'.
    std::string toBytes(std::u16string_view text) const;
    // The same, appended to `bytes`: a buffer used again for many texts costs no allocation each.
    void appendBytes(std::string &bytes, std::u16string_view text) const;

private:
    std::array<char16_t, 256> m_visible{};
    std::vector<short> m_bytes; // 65536 entries, -1 where no byte
};

} // namespace platform
