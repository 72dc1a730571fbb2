#pragma once

#include "platform/core/code_page.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Converts a text between a named character encoding (UTF-8, UTF-16, KOI8-R, ... as ICU knows them) and one of
// the single-byte code pages the programs store their texts in. The text streams through in pieces of any
// size: a character cut at the end of one piece is completed by the next. What the other side cannot hold
// becomes "?" and is counted: a character the code page lacks, a byte the code page leaves undefined, a
// malformed byte sequence. A byte-order mark at the start of an input is no character of the text and is
// dropped.
class Recoder
{
public:
    virtual ~Recoder() = default;

    // Appends the converted form of `bytes` to `out`.
    virtual void convert(std::string_view bytes, std::string &out) = 0;
    // Ends the text: a character still incomplete becomes "?". The recoder is then ready for a new text.
    virtual void finish(std::string &out) = 0;

    // The characters that became "?" so far.
    std::size_t substituted() const { return m_substituted; }

    // Whether the next bytes are the start of a text, where a byte-order mark is dropped; a text cut into parts
    // has its mark only at the start of its first part. finish() makes it true again.
    void setAtTextStart(bool atStart) { m_atStart = atStart; }

protected:
    std::size_t m_substituted = 0;
    bool m_atStart = true;
};

// The canonical name of a character encoding given by one of its names ("utf8", "KOI8-R", "latin1"), or none
// when no such encoding is known.
std::optional<std::string> canonicalEncodingName(std::string_view name);

// Whether a text in this encoding can be cut into lines at its LF bytes and each piece converted on its own: LF
// is the one byte 0x0A, no other character holds that byte, and no character depends on a state that earlier
// text set. True for UTF-8 and the 8-bit and multibyte code pages; false for UTF-16 and UTF-32, EBCDIC, the
// encodings that shift between character sets (ISO-2022, UTF-7, HZ) and names ICU does not know.
bool splitsIntoLinesAtLfBytes(std::string_view encoding);

// The character encoding of the user's locale (LC_ALL, LC_CTYPE, LANG), in which a terminal shows text, by its
// canonical name: the locale's own where the system has the locale, else the one its name gives
// ("ru_RU.UTF-8"), else US-ASCII.
std::string localeEncoding();

// A recoder from the encoding to the code page, and one back. Throw std::invalid_argument for an encoding that
// canonicalEncodingName() does not know.
std::unique_ptr<Recoder> recoderToCodePage(std::string_view encoding, const CodePage &codePage);
std::unique_ptr<Recoder> recoderFromCodePage(const CodePage &codePage, std::string_view encoding);

} // namespace platform
