/*
 * Converts between a code page and the UTF-16 and UTF-32 forms, and finds these forms and UTF-8 by
 * name. Reading gathers bytes into units of two or four, settles the byte order of a marked form
 * at its first unit, and turns the units into code page bytes, with "?" for what does not fit.
 * Writing makes one unit of each byte, after a mark where the form has one. Both converters carry
 * state from piece to piece until finish() ends the text.
 */
#include "platform/command/unicode_recoders.h"

#include "platform/core/single_byte_tables.h"

#include <array>
#include <cstdint>
#include <string>

namespace platform {

namespace {

constexpr char32_t byteOrderMark = 0xFEFF;

struct FormName
{
    UnicodeForm form;
    const char *canonical;
    std::array<const char *, 6> aliases; // empty where there are fewer
};

constexpr std::array<FormName, 7> formNames = {{
    {UnicodeForm::Utf8, "UTF-8", {"utf8", "cp1208", "ibm-1208", "windows-65001", "unicode-1-1-utf-8", ""}},
    {UnicodeForm::Utf16, "UTF-16", {"utf16", "ISO-10646-UCS-2", "unicode", "csUnicode", "ucs-2", ""}},
    {UnicodeForm::Utf16LittleEndian, "UTF-16LE", {"x-utf-16le", "UnicodeLittleUnmarked", "ibm-1202", "", "", ""}},
    {UnicodeForm::Utf16BigEndian, "UTF-16BE", {"x-utf-16be", "UnicodeBigUnmarked", "ibm-1200", "", "", ""}},
    {UnicodeForm::Utf32, "UTF-32", {"ISO-10646-UCS-4", "ucs-4", "csUCS4", "", "", ""}},
    {UnicodeForm::Utf32LittleEndian, "UTF-32LE", {"UTF32_LittleEndian", "ibm-1234", "", "", "", ""}},
    {UnicodeForm::Utf32BigEndian, "UTF-32BE", {"UTF32_BigEndian", "ibm-1232", "", "", "", ""}},
}};

bool isUtf32(UnicodeForm form)
{
    return form == UnicodeForm::Utf32 || form == UnicodeForm::Utf32LittleEndian || form == UnicodeForm::Utf32BigEndian;
}

bool isMarked(UnicodeForm form)
{
    // These forms leave the byte order open: a mark tells it on reading and is put in front on
    // writing.
    return form == UnicodeForm::Utf16 || form == UnicodeForm::Utf32;
}

bool isLittleEndian(UnicodeForm form)
{
    return form == UnicodeForm::Utf16LittleEndian || form == UnicodeForm::Utf32LittleEndian;
}

class UnicodeToCodePage final : public Recoder
{
public:
    UnicodeToCodePage(UnicodeForm form, const CodePage &codePage)
        : m_codePage(codePage), m_unitSize(isUtf32(form) ? 4 : 2), m_marked(isMarked(form)),
          m_littleEndian(isLittleEndian(form))
    {
    }

    void convert(std::string_view bytes, std::string &out) override
    {
        for (const char byte : bytes) {
            // A unit cut by the end of a piece waits here for the next one. The index stays below
            // m_unitSize, as the size goes back to 0 with each full unit.
            m_pending[m_pendingSize++] = static_cast<unsigned char>(byte);
            if (m_pendingSize < m_unitSize)
                continue;
            // Only the count is reset; the bytes stay in place for unitOf() to read below.
            m_pendingSize = 0;
            if (m_marked && m_atStart && !m_orderKnown) {
                // The mark gives the order and is no character; without one the text is big-endian.
                m_orderKnown = true;
                // FF FE reads as 0xFFFE big-endian and as 0xFEFF little-endian, so it selects
                // little-endian; FE FF does the reverse.
                const char32_t big = unitOf(false);
                const char32_t little = unitOf(true);
                // A second mark right after it is dropped too, as from a text of a marked form.
                if (big == byteOrderMark || little == byteOrderMark) {
                    m_littleEndian = little == byteOrderMark;
                    // Skipping put() leaves m_atStart true, which is what lets put() drop a second
                    // mark.
                    continue;
                }
                m_littleEndian = false;
            }
            put(unitOf(m_littleEndian), out);
        }
    }

    void finish(std::string &out) override
    {
        // A first half of a pair and the bytes cut after it are one incomplete character.
        if (m_highSurrogate || m_pendingSize > 0)
            substitute(out);
        m_pendingSize = 0;
        m_highSurrogate = false;
        m_atStart = true;
        // m_littleEndian is left as it is. If setAtTextStart(false) follows, no mark is looked for
        // and the next part is read in the order found before.
        m_orderKnown = false;
    }

private:
    char32_t unitOf(bool littleEndian) const
    {
        char32_t unit = 0;
        for (std::size_t i = 0; i < m_unitSize; ++i) {
            // The highest byte comes first into `unit`: 16 04 read little-endian takes index 1,
            // then 0, and gives 0x0416.
            const std::size_t at = littleEndian ? m_unitSize - 1 - i : i;
            unit = (unit << 8) | m_pending[at];
        }
        return unit;
    }

    void put(char32_t unit, std::string &out)
    {
        // The first unit ends the start of the text whatever it is, so a later U+FEFF is treated
        // like other characters. This also drops the mark of the forms with a fixed byte order.
        if (m_atStart) {
            m_atStart = false;
            if (unit == byteOrderMark)
                return;
        }
        // A UTF-32 unit is a whole character. Testing its range before the cast to 16 bits keeps
        // 0x10041 from coming out as 0x41.
        if (m_unitSize == 4) {
            // A character beyond the code pages' plane, a surrogate or no character at all: one "?".
            if (unit > 0xFFFF || (unit >= 0xD800 && unit <= 0xDFFF))
                substitute(out);
            else
                putCharacter(static_cast<char16_t>(unit), out);
            return;
        }
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // The "?" for a high half waits until the next unit shows whether it completes a pair.
        // D83D DE00 gives one "?", while D83D 0041 gives "?" and then goes on to the 'A'. After
        // two high halves the first gives "?" and the second waits in turn.
        if (m_highSurrogate) {
            m_highSurrogate = false;
            substitute(out); // a character beyond the code pages' plane, or a lone half of one
            if (low)
                return;
        }
        if (high) {
            // Nothing is written yet; if the text ends here, finish() writes the "?".
            m_highSurrogate = true;
            return;
        }
        if (low)
            substitute(out);
        else
            putCharacter(static_cast<char16_t>(unit), out);
    }

    void putCharacter(char16_t character, std::string &out)
    {
        if (const auto byte = m_codePage.fromUnicode(character))
            out += static_cast<char>(*byte);
        else
            substitute(out);
    }

    void substitute(std::string &out)
    {
        out += '?';
        ++m_substituted;
    }

    // Kept by reference and asked in putCharacter(), so the code page must outlive the recoder.
    const CodePage &m_codePage;
    std::size_t m_unitSize;
    bool m_marked;
    bool m_littleEndian;
    bool m_orderKnown = false;
    bool m_highSurrogate = false;
    std::array<unsigned char, 4> m_pending{};
    std::size_t m_pendingSize = 0;
};

// No bytes are left pending here, as each one gives a whole unit. What passes from piece to piece
// is whether the mark is still due.
class CodePageToUnicode final : public Recoder
{
public:
    // The marked forms are written little-endian after their mark, in the machine's own order (x86 and
    // every Windows machine), as ICU writes them there.
    CodePageToUnicode(const CodePage &codePage, UnicodeForm form)
        : m_codePage(codePage), m_unitSize(isUtf32(form) ? 4 : 2), m_marked(isMarked(form)),
          m_littleEndian(isMarked(form) || isLittleEndian(form))
    {
    }

    void convert(std::string_view bytes, std::string &out) override
    {
        // An empty piece must leave m_atStart set, so that the mark still comes before the first
        // character. A text without bytes gets no mark.
        if (bytes.empty())
            return;
        if (m_marked && m_atStart)
            putUnit(byteOrderMark, out);
        m_atStart = false;
        for (const char byte : bytes) {
            const auto character = m_codePage.toUnicode(static_cast<unsigned char>(byte));
            // A byte the code page leaves undefined is counted here and written as a "?" of the
            // form's own width.
            m_substituted += character ? 0 : 1;
            putUnit(character.value_or(u'?'), out);
        }
    }

    void finish(std::string &) override { m_atStart = true; }

private:
    void putUnit(char32_t unit, std::string &out) const
    {
        for (std::size_t i = 0; i < m_unitSize; ++i) {
            // For U+0416 in two bytes the shifts are 0 and 8 in little-endian order, giving 16 04,
            // and 8 and 0 in big-endian order, giving 04 16.
            const std::size_t shift = 8 * (m_littleEndian ? i : m_unitSize - 1 - i);
            out += static_cast<char>((unit >> shift) & 0xFF);
        }
    }

    const CodePage &m_codePage;
    std::size_t m_unitSize;
    bool m_marked;
    bool m_littleEndian;
};

} // namespace

std::optional<UnicodeForm> unicodeFormNamed(std::string_view name)
{
    // Both sides of each comparison go through comparableEncodingName(), so spellings it makes
    // equal find the same entry.
    const std::string wanted = comparableEncodingName(name);
    if (wanted.empty() || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    for (const FormName &entry : formNames) {
        if (comparableEncodingName(entry.canonical) == wanted)
            return entry.form;
        for (const char *alias : entry.aliases) {
            // The test of the first character skips the empty strings that fill up the array.
            if (*alias && comparableEncodingName(alias) == wanted)
                return entry.form;
        }
    }
    return std::nullopt;
}

const char *canonicalNameOf(UnicodeForm form)
{
    for (const FormName &entry : formNames) {
        if (entry.form == form)
            return entry.canonical;
    }
    // Reached only for a value without an entry in formNames.
    return "UTF-8";
}

std::unique_ptr<Recoder> unicodeToCodePage(UnicodeForm form, const CodePage &codePage)
{
    // The form has to be one of UTF-16 or UTF-32: the class takes whatever is not UTF-32 in units
    // of two bytes, which does not suit Utf8. The same holds for codePageToUnicode().
    return std::make_unique<UnicodeToCodePage>(form, codePage);
}

std::unique_ptr<Recoder> codePageToUnicode(const CodePage &codePage, UnicodeForm form)
{
    return std::make_unique<CodePageToUnicode>(codePage, form);
}

} // namespace platform
