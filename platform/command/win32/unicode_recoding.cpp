#include "platform/command/system_recoding.h"
#include "platform/command/unicode_recoders.h"
#include "platform/core/single_byte_tables.h"

#include <cstdlib>
#include <stdexcept>
#include <windows.h>

// Windows has no ICU: beyond UTF-8 and the single-byte tables, the Unicode encodings of unicode_recoders.h.

namespace platform::system_recoding {

namespace {

UnicodeForm formOrThrow(std::string_view encoding)
{
    const std::optional<UnicodeForm> form = unicodeFormNamed(encoding);
    if (!form || *form == UnicodeForm::Utf8)
        throw std::invalid_argument("unknown text encoding " + std::string(encoding));
    return *form;
}

bool isConsole(DWORD standardHandle)
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(standardHandle), &mode) != 0;
}

} // namespace

std::optional<std::string> canonicalName(std::string_view name)
{
    if (const std::optional<UnicodeForm> form = unicodeFormNamed(name))
        return std::string(canonicalNameOf(*form));
    return std::nullopt;
}

bool splitsIntoLines(std::string_view encoding)
{
    return unicodeFormNamed(encoding) == UnicodeForm::Utf8;
}

std::string localeEncoding()
{
    // A shell that names the encoding of its locale (MSYS2, Cygwin, Git's bash) is taken at its word.
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(variable);
        if (!value || !*value)
            continue;
        const std::string_view name(value);
        const std::size_t dot = name.find('.');
        if (dot != std::string_view::npos) {
            const std::string_view encoding = name.substr(dot + 1, name.find('@', dot) - dot - 1);
            if (const std::optional<std::string> given = canonicalEncodingName(encoding))
                return *given;
        }
        break;
    }
    // A console is written in Unicode, whatever its code page: the text goes to it as UTF-8.
    if (isConsole(STD_OUTPUT_HANDLE))
        return "UTF-8";
    // Pipes and files get the ANSI code page, as other Windows programs write them.
    const UINT ansi = GetACP();
    if (ansi == CP_UTF8)
        return "UTF-8";
    if (const SingleByteEncoding *table = windowsCodePageTable(static_cast<int>(ansi)))
        return table->canonicalName;
    return "US-ASCII";
}

std::unique_ptr<Recoder> toCodePage(std::string_view encoding, const CodePage &codePage)
{
    return unicodeToCodePage(formOrThrow(encoding), codePage);
}

std::unique_ptr<Recoder> fromCodePage(const CodePage &codePage, std::string_view encoding)
{
    return codePageToUnicode(codePage, formOrThrow(encoding));
}

} // namespace platform::system_recoding
