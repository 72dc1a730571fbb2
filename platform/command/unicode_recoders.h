#pragma once

#include "platform/command/text_recoding.h"

#include <memory>
#include <optional>
#include <string_view>

namespace platform {

// Our own converters between the Unicode encodings and a code page, for systems without ICU (Windows): UTF-16
// and UTF-32 in either byte order, and marked (read in the order a byte-order mark gives, else big-endian;
// written little-endian after a mark). They treat bytes as ICU's converters of the same names do on x86.
enum class UnicodeForm
{
    Utf8,
    Utf16,
    Utf16LittleEndian,
    Utf16BigEndian,
    Utf32,
    Utf32LittleEndian,
    Utf32BigEndian,
};

// The form a name gives (as ICU knows them: "utf16le", "UTF-32"), none for any other.
std::optional<UnicodeForm> unicodeFormNamed(std::string_view name);
// The form's canonical name, as ICU gives it: "UTF-16LE".
const char *canonicalNameOf(UnicodeForm form);

// A recoder from the form to the code page, and one back; not for UTF-8, which text_recoding.h converts itself.
std::unique_ptr<Recoder> unicodeToCodePage(UnicodeForm form, const CodePage &codePage);
std::unique_ptr<Recoder> codePageToUnicode(const CodePage &codePage, UnicodeForm form);

} // namespace platform
