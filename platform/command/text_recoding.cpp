#include "text_recoding.h"

#include <array>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <stdexcept>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

namespace platform {

namespace {

constexpr char16_t byteOrderMark = 0xFEFF;

struct ConverterCloser
{
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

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

bool isUtf8(std::string_view name)
{
    return canonicalEncodingName(name) == std::optional<std::string>("UTF-8");
}

// Ensures `out` has room for `more` bytes past `used` and gives where they go.
char *roomFor(std::string &out, std::size_t used, std::size_t more)
{
    out.resize(used + more);
    return out.data() + used;
}

// UTF-8, decoded by hand: ICU's general path would cost several times the coding it feeds.
class Utf8ToCodePage final : public Recoder
{
public:
    explicit Utf8ToCodePage(const CodePage &codePage) : m_codePage(codePage)
    {
        for (std::size_t c = 0; c < m_twoByte.size(); ++c) {
            const auto byte = codePage.fromUnicode(static_cast<char16_t>(c));
            m_twoByte[c] = byte ? static_cast<short>(*byte) : -1;
        }
    }

    void convert(std::string_view bytes, std::string &out) override
    {
        const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
        const std::size_t size = bytes.size();
        const std::size_t start = out.size();
        // Each character gives one byte, and a malformed sequence one "?" for all its bytes.
        char *const first = roomFor(out, start, size + m_pendingSize);
        char *o = first;
        std::size_t i = 0;

        if (m_pendingSize > 0) {
            std::array<unsigned char, 8> joined{};
            std::memcpy(joined.data(), m_pending.data(), m_pendingSize);
            const std::size_t taken = std::min<std::size_t>(size, 4);
            std::memcpy(joined.data() + m_pendingSize, in, taken);
            const Decoded decoded = decode(joined.data(), m_pendingSize + taken);
            if (decoded.character == kIncomplete) {
                std::memcpy(m_pending.data(), joined.data(), m_pendingSize + taken);
                m_pendingSize += taken;
                out.resize(start);
                return;
            }
            // The pending bytes are a well-formed start, so whatever is decoded takes all of them.
            i = decoded.used - m_pendingSize;
            m_pendingSize = 0;
            o = put(o, decoded.character);
        }
        // Only a text that starts with EF can start with a byte-order mark.
        if (m_atStart && i < size && in[i] != 0xEF)
            m_atStart = false;

        while (i < size) {
            const unsigned byte = in[i];
            if (byte < 0x80) {
                std::uint64_t word;
                if (i + 8 <= size && (std::memcpy(&word, in + i, 8), !(word & 0x8080808080808080u))) {
                    std::memcpy(o, &word, 8);
                    o += 8;
                    i += 8;
                } else {
                    *o++ = static_cast<char>(byte);
                    ++i;
                }
                continue;
            }
            // Two bytes, as every Cyrillic letter takes: decoded on the spot.
            if (byte >= 0xC2 && byte <= 0xDF && i + 1 < size && (in[i + 1] & 0xC0) == 0x80) {
                const short mapped = m_twoByte[((byte & 0x1Fu) << 6) | (in[i + 1] & 0x3Fu)];
                if (mapped < 0) {
                    ++m_substituted;
                    *o++ = '?';
                } else {
                    *o++ = static_cast<char>(mapped);
                }
                i += 2;
                continue;
            }
            const Decoded decoded = decode(in + i, size - i);
            if (decoded.character == kIncomplete) {
                m_pendingSize = size - i;
                std::memcpy(m_pending.data(), in + i, m_pendingSize);
                break;
            }
            o = put(o, decoded.character);
            i += decoded.used;
        }
        out.resize(start + static_cast<std::size_t>(o - first));
    }

    void finish(std::string &out) override
    {
        if (m_pendingSize > 0) {
            out += '?';
            ++m_substituted;
        }
        m_pendingSize = 0;
        m_atStart = true;
    }

private:
    static constexpr std::int32_t kMalformed = -1;
    static constexpr std::int32_t kIncomplete = -2;

    struct Decoded
    {
        std::size_t used;
        std::int32_t character; // or kMalformed for `used` bytes, or kIncomplete when all bytes are a start
    };

    // One character from a non-ASCII lead byte. A malformed sequence is taken as far as it is well-formed
    // (its "maximal subpart"), or as the lead byte alone, and stands for one "?".
    static Decoded decode(const unsigned char *p, std::size_t size)
    {
        const unsigned lead = p[0];
        std::size_t length = 0;
        std::uint32_t character = 0;
        unsigned low = 0x80;
        unsigned high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            character = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            character = lead & 0x0F;
            low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
            high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            character = lead & 0x07;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF; // nothing beyond U+10FFFF
        } else {
            return {1, kMalformed};
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (k >= size)
                return {size, kIncomplete};
            const unsigned byte = p[k];
            if (byte < low || byte > high)
                return {k, kMalformed};
            low = 0x80;
            high = 0xBF;
            character = (character << 6) | (byte & 0x3F);
        }
        return {length, static_cast<std::int32_t>(character)};
    }

    char *put(char *o, std::int32_t character)
    {
        if (m_atStart) {
            m_atStart = false;
            if (character == byteOrderMark)
                return o;
        }
        short byte = -1;
        if (character >= 0 && static_cast<std::size_t>(character) < m_twoByte.size())
            byte = m_twoByte[static_cast<std::size_t>(character)];
        else if (character >= 0 && character <= 0xFFFF) {
            if (const auto mapped = m_codePage.fromUnicode(static_cast<char16_t>(character)))
                byte = static_cast<short>(*mapped);
        }
        if (byte < 0) {
            ++m_substituted;
            *o++ = '?';
        } else {
            *o++ = static_cast<char>(byte);
        }
        return o;
    }

    const CodePage &m_codePage;
    std::array<short, 0x800> m_twoByte{}; // the byte of each character of one or two UTF-8 bytes, -1 for none
    std::array<unsigned char, 4> m_pending{};
    std::size_t m_pendingSize = 0;
};

class CodePageToUtf8 final : public Recoder
{
public:
    explicit CodePageToUtf8(const CodePage &codePage)
    {
        for (int byte = 0; byte < 256; ++byte) {
            Sequence &sequence = m_sequences[static_cast<std::size_t>(byte)];
            const auto character = codePage.toUnicode(static_cast<unsigned char>(byte));
            if (!character) {
                sequence = {{'?', 0, 0, 0}, 1, true};
                continue;
            }
            const char32_t c = *character;
            if (c < 0x80)
                sequence = {{static_cast<char>(c), 0, 0, 0}, 1, false};
            else if (c < 0x800)
                sequence = {{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0, 0}, 2, false};
            else
                sequence = {{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                             static_cast<char>(0x80 | (c & 0x3F)), 0},
                            3,
                            false};
        }
    }

    void convert(std::string_view bytes, std::string &out) override
    {
        const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
        const std::size_t size = bytes.size();
        const std::size_t start = out.size();
        // Up to 3 bytes a byte, and room to store 4 at once.
        char *const first = roomFor(out, start, 3 * size + 1);
        char *o = first;
        std::size_t i = 0;
        while (i < size) {
            const unsigned byte = in[i];
            if (byte < 0x80) {
                std::uint64_t word;
                if (i + 8 <= size && (std::memcpy(&word, in + i, 8), !(word & 0x8080808080808080u))) {
                    std::memcpy(o, &word, 8);
                    o += 8;
                    i += 8;
                } else {
                    *o++ = static_cast<char>(byte);
                    ++i;
                }
                continue;
            }
            const Sequence &sequence = m_sequences[byte];
            std::memcpy(o, sequence.bytes.data(), 4);
            o += sequence.length;
            m_substituted += sequence.substitute ? 1 : 0;
            ++i;
        }
        out.resize(start + static_cast<std::size_t>(o - first));
    }

    void finish(std::string &) override {}

private:
    struct Sequence
    {
        std::array<char, 4> bytes;
        std::size_t length;
        bool substitute; // the byte is undefined in the code page
    };
    std::array<Sequence, 256> m_sequences{};
};

void U_CALLCONV replaceMalformed(const void *, UConverterToUnicodeArgs *arguments, const char *, int32_t,
                                 UConverterCallbackReason reason, UErrorCode *status)
{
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
                m_atStart = false;
                if (unit == byteOrderMark)
                    continue;
            }
            const bool high = unit >= 0xD800 && unit <= 0xDBFF;
            const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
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
    const CodePage &m_codePage;
    bool m_highSurrogate = false;
};

class CodePageToIcu final : public Recoder
{
public:
    CodePageToIcu(const CodePage &codePage, std::string_view encoding)
        : m_converter(openOrThrow(encoding)), m_codePage(codePage)
    {
        UErrorCode status = U_ZERO_ERROR;
        const UChar question = u'?';
        ucnv_setSubstString(m_converter.get(), &question, 1, &status);
        ucnv_setFromUCallBack(m_converter.get(), substituteCounted, &m_substituted, nullptr, nullptr, &status);
        if (U_FAILURE(status))
            throw std::invalid_argument("cannot write " + std::string(encoding));
    }

    void convert(std::string_view bytes, std::string &out) override
    {
        std::u16string units(bytes.size(), u'\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto character = m_codePage.toUnicode(static_cast<unsigned char>(bytes[i]));
            units[i] = character.value_or(u'?');
            m_substituted += character ? 0 : 1;
        }
        run(units, false, out);
    }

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

std::optional<std::string> canonicalEncodingName(std::string_view name)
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

bool splitsIntoLinesAtLfBytes(std::string_view encoding)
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
    if (const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
        const std::optional<std::string> own = canonicalEncodingName(nl_langinfo_l(CODESET, locale));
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
            const std::string_view encoding = name.substr(dot + 1, name.find('@', dot) - dot - 1);
            if (const std::optional<std::string> given = canonicalEncodingName(encoding))
                return *given;
        }
        break;
    }
    return "US-ASCII";
}

std::unique_ptr<Recoder> recoderToCodePage(std::string_view encoding, const CodePage &codePage)
{
    if (isUtf8(encoding))
        return std::make_unique<Utf8ToCodePage>(codePage);
    return std::make_unique<IcuToCodePage>(encoding, codePage);
}

std::unique_ptr<Recoder> recoderFromCodePage(const CodePage &codePage, std::string_view encoding)
{
    if (isUtf8(encoding))
        return std::make_unique<CodePageToUtf8>(codePage);
    return std::make_unique<CodePageToIcu>(codePage, encoding);
}

} // namespace platform
