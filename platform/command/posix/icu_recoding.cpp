/*
 * Converts text between an encoding that ICU knows by name and a single-byte CodePage, with UTF-16
 * as the step between. IcuToCodePage lets ICU decode and looks each unit up in the table;
 * CodePageToIcu goes the other way. Both keep state from call to call, so the pieces of a text
 * must come in order, with finish() after the last. What cannot be converted becomes a question
 * mark and is counted in m_substituted. The free functions check encoding names and find the
 * locale's encoding.
 */
#include "platform/command/system_recoding.h"

#include <array>
#include <clocale>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <stdexcept>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

// The encodings beyond UTF-8 and the single-byte tables, as ICU converts them.

namespace platform::system_recoding {

namespace {

constexpr char16_t byteOrderMark = 0xFEFF;

struct ConverterCloser
{
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Gives null for a name ICU does not know. A name with a zero byte is refused too, since c_str()
// would show ICU only the part before it.
Converter openConverter(std::string_view name)
{
    // ICU opens its default converter for an empty name; that is no encoding the user named.
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(std::string(name).c_str(), &status));
    if (U_FAILURE(status))
        return nullptr;
    return converter;
}

Converter openOrThrow(std::string_view name)
{
    Converter converter = openConverter(name);
    if (!converter)
        throw std::invalid_argument("unknown text encoding " + std::string(name));
    return converter;
}

// ICU calls this for input it cannot decode. Clearing the status makes the conversion go on after
// the replacement instead of stopping with an error.
void U_CALLCONV replaceMalformed(const void *, UConverterToUnicodeArgs *arguments, const char *, int32_t,
                                 UConverterCallbackReason reason, UErrorCode *status)
{
    // The reasons after UCNV_IRREGULAR tell of a reset, close or clone of the converter, where
    // there is nothing to replace.
    if (reason > UCNV_IRREGULAR)
        return;
    *status = U_ZERO_ERROR;
    const UChar replacement = 0xFFFD; // which no code page holds, so it becomes "?" and is counted
    ucnv_cbToUWriteUChars(arguments, &replacement, 1, 0, status);
}

void U_CALLCONV substituteCounted(const void *context, UConverterFromUnicodeArgs *arguments, const UChar *, int32_t,
                                  UChar32, UConverterCallbackReason reason, UErrorCode *status)
{
    if (reason > UCNV_IRREGULAR)
        return;
    // The context is the address of the recoder's m_substituted, handed over in the CodePageToIcu
    // constructor.
    ++*static_cast<std::size_t *>(const_cast<void *>(context));
    *status = U_ZERO_ERROR;
    ucnv_cbFromUWriteSub(arguments, 0, status);
}

class IcuToCodePage final : public Recoder
{
public:
    IcuToCodePage(std::string_view encoding, const CodePage &codePage)
        : m_converter(openOrThrow(encoding)), m_codePage(codePage)
    {
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setToUCallBack(m_converter.get(), replaceMalformed, nullptr, nullptr, nullptr, &status);
    }

    void convert(std::string_view bytes, std::string &out) override { run(bytes, false, out); }

    // Flushing makes ICU treat a sequence cut off by the end of the input as malformed. A high
    // surrogate still waiting for its other half then gets its question mark, and the reset lets
    // the same object take a new text.
    void finish(std::string &out) override
    {
        run({}, true, out);
        if (m_highSurrogate) {
            out += '?';
            ++m_substituted;
        }
        m_highSurrogate = false;
        m_atStart = true;
        ucnv_resetToUnicode(m_converter.get());
    }

private:
    void run(std::string_view bytes, bool flush, std::string &out)
    {
        const char *source = bytes.data();
        const char *const end = source + bytes.size();
        std::array<UChar, 4096> units{};
        // Each round starts with a fresh status, because ICU functions do nothing when given a
        // failed one. A full buffer is no failure: 5000 ASCII bytes give 4096 units and an
        // overflow, then the other 904, with `source` moved on by ICU in between.
        for (;;) {
            UChar *target = units.data();
            UErrorCode status = U_ZERO_ERROR;
            ucnv_toUnicode(m_converter.get(), &target, units.data() + units.size(), &source, end, nullptr, flush,
                           &status);
            put(std::u16string_view(units.data(), static_cast<std::size_t>(target - units.data())), out);
            if (status == U_BUFFER_OVERFLOW_ERROR)
                continue;
            if (U_FAILURE(status))
                throw std::runtime_error(std::string("text conversion failed: ") + u_errorName(status));
            return;
        }
    }

    void put(std::u16string_view units, std::string &out)
    {
        for (const char16_t unit : units) {
            if (m_atStart) {
                // Cleared by the first unit whatever it is, so a byte order mark further on is
                // converted like other characters.
                m_atStart = false;
                if (unit == byteOrderMark)
                    continue;
            }
            const bool high = unit >= 0xD800 && unit <= 0xDBFF;
            const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
            // A surrogate pair gives one question mark, not two: for D83D DE00 the first half is
            // only remembered, and the second writes "?" and is skipped. For D83D followed by "A",
            // the result is "?A".
            if (m_highSurrogate) {
                m_highSurrogate = false;
                substitute(out); // a character beyond the code pages' plane, or a lone half of one
                if (low)
                    continue;
            }
            if (high) {
                m_highSurrogate = true;
                continue;
            }
            // A low surrogate that gets here has no high one before it, and is substituted without
            // a look at the table.
            const auto byte = low ? std::nullopt : m_codePage.fromUnicode(unit);
            if (byte)
                out += static_cast<char>(*byte);
            else
                substitute(out);
        }
    }

    void substitute(std::string &out)
    {
        out += '?';
        ++m_substituted;
    }

    Converter m_converter;
    // Held by reference: the table must outlive the recoder.
    const CodePage &m_codePage;
    // A member, not a local of put(), since a pair may be split between two buffers or two calls
    // of convert().
    bool m_highSurrogate = false;
};

class CodePageToIcu final : public Recoder
{
public:
    CodePageToIcu(const CodePage &codePage, std::string_view encoding)
        : m_converter(openOrThrow(encoding)), m_codePage(codePage)
    {
        // One check after both calls is enough, since the second does nothing if the first has
        // failed.
        UErrorCode status = U_ZERO_ERROR;
        const UChar question = u'?';
        ucnv_setSubstString(m_converter.get(), &question, 1, &status);
        // ICU keeps the address of m_substituted, so this object must stay in place as long as its
        // converter is used.
        ucnv_setFromUCallBack(m_converter.get(), substituteCounted, &m_substituted, nullptr, nullptr, &status);
        if (U_FAILURE(status))
            throw std::invalid_argument("cannot write " + std::string(encoding));
    }

    void convert(std::string_view bytes, std::string &out) override
    {
        std::u16string units(bytes.size(), u'\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto character = m_codePage.toUnicode(static_cast<unsigned char>(bytes[i]));
            // Each byte gives exactly one unit. A byte without a character is counted here,
            // because ICU then sees an ordinary question mark and does not report it.
            units[i] = character.value_or(u'?');
            m_substituted += character ? 0 : 1;
        }
        run(units, false, out);
    }

    // The flush writes what the encoding still owes at its end, such as the escape back to ASCII
    // in ISO-2022-JP.
    void finish(std::string &out) override
    {
        run({}, true, out);
        ucnv_resetFromUnicode(m_converter.get());
    }

private:
    void run(std::u16string_view units, bool flush, std::string &out)
    {
        const UChar *source = units.data();
        const UChar *const end = source + units.size();
        std::array<char, 16384> bytes{};
        for (;;) {
            char *target = bytes.data();
            UErrorCode status = U_ZERO_ERROR;
            ucnv_fromUnicode(m_converter.get(), &target, bytes.data() + bytes.size(), &source, end, nullptr, flush,
                             &status);
            out.append(bytes.data(), static_cast<std::size_t>(target - bytes.data()));
            if (status == U_BUFFER_OVERFLOW_ERROR)
                continue;
            if (U_FAILURE(status))
                throw std::runtime_error(std::string("text conversion failed: ") + u_errorName(status));
            return;
        }
    }

    Converter m_converter;
    const CodePage &m_codePage;
};

} // namespace

// Different aliases of one encoding give the same name, so results can be compared: "latin1"
// becomes "ISO-8859-1".
std::optional<std::string> canonicalName(std::string_view name)
{
    const Converter converter = openConverter(name);
    if (!converter)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const char *canonical = ucnv_getName(converter.get(), &status);
    if (U_FAILURE(status) || !canonical)
        return std::nullopt;
    return std::string(canonical);
}

// Whether a line feed is the single byte 0x0A in this encoding. Types outside the list are
// refused: in big-endian UTF-16, for example, U+010A is the bytes 01 0A, which hold that byte
// without being a line end.
bool splitsIntoLines(std::string_view encoding)
{
    UErrorCode status = U_ZERO_ERROR;
    const Converter converter(ucnv_open(std::string(encoding).c_str(), &status));
    if (U_FAILURE(status))
        return false;
    switch (ucnv_getType(converter.get())) {
    case UCNV_SBCS:
    case UCNV_MBCS:
    case UCNV_LATIN_1:
    case UCNV_UTF8:
    case UCNV_US_ASCII:
        break;
    default:
        return false;
    }
    // An 8-bit or multibyte table may still put LF elsewhere (EBCDIC has it at 0x25).
    const UChar lineFeed = u'\n';
    std::array<char, 8> bytes{};
    const int32_t length =
        ucnv_fromUChars(converter.get(), bytes.data(), static_cast<int32_t>(bytes.size()), &lineFeed, 1, &status);
    return U_SUCCESS(status) && length == 1 && bytes[0] == '\n';
}

std::string localeEncoding()
{
    // A locale object of its own reads the environment's setting and leaves the program's global
    // locale as it is.
    if (const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
        // Copied into a string before freelocale(), after which the text from nl_langinfo_l() may
        // no longer be valid.
        const std::optional<std::string> own = canonicalName(nl_langinfo_l(CODESET, locale));
        freelocale(locale);
        if (own)
            return *own;
    }
    // A locale the system lacks: its name may still say its encoding, after "." and before "@".
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(variable);
        if (!value || !*value)
            continue;
        const std::string_view name(value);
        const std::size_t dot = name.find('.');
        if (dot != std::string_view::npos) {
            // For "de_DE.UTF-8@euro" the dot is at 5 and the "@" at 11, so 5 characters are taken:
            // "UTF-8". Without an "@", find() gives npos and the length reaches past the end,
            // which substr() cuts to the rest of the name.
            const std::string_view encoding = name.substr(dot + 1, name.find('@', dot) - dot - 1);
            if (const std::optional<std::string> given = canonicalName(encoding))
                return *given;
        }
        // The first variable that is set and not empty decides, as in the system's own order, even
        // when it names no usable encoding.
        break;
    }
    return "US-ASCII";
}

// Throws std::invalid_argument for an encoding ICU cannot open, as fromCodePage() does.
std::unique_ptr<Recoder> toCodePage(std::string_view encoding, const CodePage &codePage)
{
    return std::make_unique<IcuToCodePage>(encoding, codePage);
}

std::unique_ptr<Recoder> fromCodePage(const CodePage &codePage, std::string_view encoding)
{
    return std::make_unique<CodePageToIcu>(codePage, encoding);
}

} // namespace platform::system_recoding
