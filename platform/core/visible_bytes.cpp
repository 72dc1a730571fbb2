/*
 * Turns bytes into visible characters and back through two tables built once from a code page. The
 * constructor fills both tables together, one indexed by byte and one by UTF-16 unit; the
 * conversions only read them. Going to text gives one unit for each byte, while going back may
 * give fewer bytes than units, because a surrogate pair becomes one byte.
 */
#include "platform/core/visible_bytes.h"

namespace platform {

namespace {

constexpr char16_t controlPictures = 0x2400; // U+2400 SYMBOL FOR NULL and on
constexpr char16_t deletePicture = 0x2421;
constexpr char16_t braillePatterns = 0x2800;

} // namespace

VisibleByteMap::VisibleByteMap(const CodePage &codePage) : m_bytes(65536, -1)
{
    for (int byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<unsigned char>(byte);
        // With 0x09 this gives U+2409; a byte 0x81 that the code page leaves undefined gives
        // U+2881. The control bytes are tested before the code page is asked, so its own mapping
        // for them is not used.
        char16_t visible;
        if (byte < 0x20)
            visible = static_cast<char16_t>(controlPictures + byte);
        else if (byte == 0x7F)
            visible = deletePicture;
        else if (const auto character = codePage.toUnicode(b); character && *character >= 0xA0)
            visible = *character;
        else if (character && *character >= 0x20 && *character < 0x7F)
            visible = *character;
        else
            visible = static_cast<char16_t>(braillePatterns + byte); // undefined, or a C1 control
        m_visible[b] = visible;
        m_bytes[visible] = static_cast<short>(byte);
    }
    // Real control characters (a typed tab, a pasted NUL) read back as their own bytes too.
    for (int byte = 0; byte < 0x20; ++byte) {
        // Only free entries are filled, so a character already given to a byte above keeps that
        // byte.
        if (m_bytes[static_cast<char16_t>(byte)] < 0)
            m_bytes[static_cast<char16_t>(byte)] = static_cast<short>(byte);
    }
    if (m_bytes[0x7F] < 0)
        m_bytes[0x7F] = 0x7F;
}

std::u16string VisibleByteMap::toText(std::string_view bytes) const
{
    std::u16string text(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text[i] = m_visible[static_cast<unsigned char>(bytes[i])];
    return text;
}

std::string VisibleByteMap::toBytes(std::u16string_view text) const
{
    std::string bytes;
    appendBytes(bytes, text);
    return bytes;
}

void VisibleByteMap::appendBytes(std::string &bytes, std::u16string_view text) const
{
    const std::size_t start = bytes.size();
    // Room for the most it can take, one byte per unit; the resize at the end cuts off what
    // surrogate pairs left over.
    bytes.resize(start + text.size());
    char *out = bytes.data() + start;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Only a complete pair skips its second unit: "A" and a pair, three units, give two bytes.
        // A lone surrogate is looked up by itself.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
        *out++ = static_cast<char>(toByte(c));
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
}

} // namespace platform
