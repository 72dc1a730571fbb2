#include "encoder/ui/field_text.h"

#include "platform/core/code_page.h"

namespace encoder {

namespace {

const platform::CodePage &cp1251()
{
    return platform::CodePage::windows(1251);
}

} // namespace

std::string fieldBytes(const QString &text)
{
    // QString holds UTF-16; its code units are char16_t in all but name.
    const auto *characters = reinterpret_cast<const char16_t *>(text.utf16());
    return cp1251().encode(std::u16string_view(characters, static_cast<std::size_t>(text.size())), '?');
}

QString fieldText(std::string_view bytes)
{
    const std::u16string characters = cp1251().decode(bytes);
    return QString::fromUtf16(characters.data(), static_cast<qsizetype>(characters.size()));
}

} // namespace encoder
