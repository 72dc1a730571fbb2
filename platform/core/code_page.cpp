/*
 * Converts between bytes and UTF-16 through two arrays per code page, one indexed by byte and one
 * by character. windows() builds a page on the first request and hands out the same object
 * afterwards; the constructor fills the arrays and no conversion changes them. The functions at
 * the end pick a code page number from a locale name or from the environment.
 */
#include "platform/core/code_page.h"

#include "platform/core/single_byte_tables.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace platform {

const CodePage &CodePage::windows(int number)
{
    static std::mutex mutex;
    // The map owns each page through a pointer and never erases one, so a returned reference stays
    // valid while other pages are added. If the constructor throws, the slot stays null and the
    // next call tries again.
    static std::map<int, std::unique_ptr<CodePage>> built;
    const std::lock_guard lock(mutex);
    auto &slot = built[number];
    if (!slot)
        slot.reset(new CodePage(number));
    return *slot;
}

CodePage::CodePage(int number) : m_number(number), m_fromUnicode(65536, -1)
{
    // The tables kept in the tree, read from ICU: every system shows a byte the same way.
    const SingleByteEncoding *table = windowsCodePageTable(number);
    if (!table)
        throw std::invalid_argument("unsupported code page " + std::to_string(number));

    for (int byte = 0; byte < 256; ++byte) {
        const char16_t character = table->toUnicode[static_cast<std::size_t>(byte)];
        // ICU fills some gaps of these tables with C1 controls; no Windows code page defines those. The other
        // gaps are undefined in the table.
        const bool gap = character == singleByteUndefined || (character >= 0x80 && character < 0xA0);
        if (gap)
            continue;
        m_toUnicode[byte] = character;
        m_defined[byte] = true;
        // Where two bytes stand for the same character, the lower one is kept for encoding, as
        // bytes are visited in rising order.
        if (m_fromUnicode[character] < 0)
            m_fromUnicode[character] = static_cast<short>(byte);
    }
}

std::optional<char16_t> CodePage::toUnicode(unsigned char byte) const
{
    if (!m_defined[byte])
        return std::nullopt;
    return m_toUnicode[byte];
}

std::optional<unsigned char> CodePage::fromUnicode(char16_t character) const
{
    // A char16_t is at most 65535 and the vector has 65536 entries, so no range check is needed.
    const short byte = m_fromUnicode[character];
    if (byte < 0)
        return std::nullopt;
    return static_cast<unsigned char>(byte);
}

std::u16string CodePage::decode(std::string_view bytes) const
{
    std::u16string text(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] = m_defined[byte] ? m_toUnicode[byte] : u'\uFFFD';
    }
    return text;
}

std::string CodePage::encode(std::u16string_view text, char substitute) const
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A pair is consumed whole and gives one substitute, so the result can be shorter than the
        // text. A lone surrogate is looked up like any other unit.
        const bool pair =
            c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        if (pair) {
            bytes.push_back(substitute);
            ++i;
            continue;
        }
        const short byte = m_fromUnicode[c];
        bytes.push_back(byte < 0 ? substitute : static_cast<char>(byte));
    }
    return bytes;
}

int ansiCodePageForLocale(std::string_view localeName)
{
    // The language is what precedes "_", "." or "@".
    const std::string_view language = localeName.substr(0, localeName.find_first_of("_.@"));
    static const std::map<std::string_view, int> byLanguage = {
        // Cyrillic
        {"ru", 1251},
        {"uk", 1251},
        {"be", 1251},
        {"bg", 1251},
        {"sr", 1251},
        {"mk", 1251},
        {"kk", 1251},
        {"ky", 1251},
        {"tt", 1251},
        {"mn", 1251},
        {"ba", 1251},
        {"tg", 1251},
        // Central European
        {"cs", 1250},
        {"sk", 1250},
        {"pl", 1250},
        {"hu", 1250},
        {"sl", 1250},
        {"hr", 1250},
        {"bs", 1250},
        {"ro", 1250},
        {"sq", 1250},
        {"tk", 1250},
        {"el", 1253},
        {"tr", 1254},
        {"az", 1254},
        {"uz", 1254},
        {"he", 1255},
        {"iw", 1255},
        {"yi", 1255},
        {"ar", 1256},
        {"fa", 1256},
        {"ur", 1256},
        {"ps", 1256},
        {"ug", 1256},
        {"et", 1257},
        {"lv", 1257},
        {"lt", 1257},
        {"vi", 1258},
        {"th", 874},
    };
    const auto found = byLanguage.find(language);
    return found == byLanguage.end() ? 1252 : found->second;
}

#ifndef _WIN32 // win32/system_code_page.cpp asks Windows
int systemAnsiCodePage()
{
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(variable);
        // A variable set to an empty value counts as unset, and the next one is tried.
        if (value && *value)
            return ansiCodePageForLocale(value);
    }
    return 1252;
}
#endif

} // namespace platform
