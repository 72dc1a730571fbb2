// The areas' byte-to-character mapping: every byte string of every supported code page comes back from its
// characters unchanged, and any text the user pastes reads as bytes that themselves survive.

#include "fuzz/fuzz_check.h"
#include "platform/core/code_page.h"
#include "platform/core/visible_bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr std::array<int, 10> kCodePages{874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};

// The maps are built once per run: each holds a table for every UTF-16 unit.
const platform::VisibleByteMap &mapOf(std::size_t index)
{
    static std::array<std::unique_ptr<platform::VisibleByteMap>, kCodePages.size()> maps;
    auto &map = maps[index];
    if (!map)
        map = std::make_unique<platform::VisibleByteMap>(platform::CodePage::windows(kCodePages[index]));
    return *map;
}

// A character an area can show: no control character, no half of a surrogate pair.
bool isVisible(char16_t c)
{
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && !(c >= 0xD800 && c <= 0xDFFF);
}

std::size_t surrogatePairs(std::u16string_view text)
{
    std::size_t pairs = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++pairs;
            ++i;
        }
    }
    return pairs;
}

void checkBytesSurvive(const platform::VisibleByteMap &map, int codePage, const std::string &bytes)
{
    const std::string where = "in code page " + std::to_string(codePage) + ", ";
    const std::u16string text = map.toText(bytes);
    if (text.size() != bytes.size())
        fuzz::fail(where + fuzz::quoted(bytes) + " shows as " + std::to_string(text.size()) + " characters");
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isVisible(text[i]))
            fuzz::fail(where + "byte " + std::to_string(static_cast<unsigned char>(bytes[i])) +
                       " shows as the invisible character " + std::to_string(text[i]));
    }
    if (map.toBytes(text) != bytes)
        fuzz::fail(where + fuzz::quoted(bytes) + " reads back as " + fuzz::quoted(map.toBytes(text)));
    std::string appended = "prefix";
    map.appendBytes(appended, text);
    if (appended != "prefix" + bytes)
        fuzz::fail(where + fuzz::quoted(bytes) + " appended reads back as " + fuzz::quoted(appended));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t index = data[0] % kCodePages.size();
    const int codePage = kCodePages[index];
    const platform::VisibleByteMap &map = mapOf(index);
    const std::string bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    checkBytesSurvive(map, codePage, bytes);

    // The same bytes as UTF-16 text, as pasted from another program: one byte per character, a surrogate pair
    // counting as one, and those bytes survive in turn.
    std::u16string pasted((size - 1) / 2, u'\0');
    for (std::size_t i = 0; i < pasted.size(); ++i)
        pasted[i] = static_cast<char16_t>(data[1 + 2 * i] | data[2 + 2 * i] << 8);
    const std::string pastedBytes = map.toBytes(pasted);
    if (pastedBytes.size() != pasted.size() - surrogatePairs(pasted))
        fuzz::fail("in code page " + std::to_string(codePage) + ", " + std::to_string(pasted.size()) +
                   " pasted characters gave " + std::to_string(pastedBytes.size()) + " bytes");
    checkBytesSurvive(map, codePage, pastedBytes);
    return 0;
}
