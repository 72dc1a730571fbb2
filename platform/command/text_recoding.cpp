/*
 * Picks and runs the converters between a named encoding and a single-byte code page. The two
 * functions that make a recoder choose the UTF-8 classes first, then a plain map from byte to
 * byte, and leave the rest to system_recoding. The recoders here append to the caller's string:
 * they grow it to the largest size the piece can need, write through a raw pointer and, where the
 * result can be shorter, cut it back. A text goes through convert() piece by piece and ends with
 * finish(), which settles what the last piece left over and makes the object ready for the next
 * text.
 */
#include "platform/command/text_recoding.h"

#include "platform/command/system_recoding.h"
#include "platform/core/byte_mapping.h"
#include "platform/core/single_byte_tables.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace platform {

namespace {

constexpr char16_t byteOrderMark = 0xFEFF;

bool isUtf8(std::string_view name)
{
    // Comparing canonical names lets an alias such as "utf8" pick the UTF-8 classes. An unknown
    // name gives an empty optional, which equals no string, so the caller goes on to its other
    // choices.
    return canonicalEncodingName(name) == std::optional<std::string>("UTF-8");
}

// Ensures `out` has room for `more` bytes past `used` and gives where they go.
char *roomFor(std::string &out, std::size_t used, std::size_t more)
{
    // resize() can move the buffer, so the pointer is taken after it and holds only until `out`
    // changes its size again.
    out.resize(used + more);
    return out.data() + used;
}

// UTF-8, decoded by hand: ICU's general path would cost several times the coding it feeds.
class Utf8ToCodePage final : public Recoder
{
public:
    explicit Utf8ToCodePage(const CodePage &codePage) : m_codePage(codePage)
    {
        // Filled once for the 0x800 characters that take at most two bytes in UTF-8, so that the
        // main loop reads an array instead of calling the code page for them. The -1 lies outside
        // the byte values 0 to 255, hence the short elements.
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

        // A character was cut by the end of an earlier piece. At most 3 bytes are pending and 4
        // are added, which fits the 8 of `joined`, and 4 new bytes are enough to finish the
        // longest sequence.
        if (m_pendingSize > 0) {
            std::array<unsigned char, 8> joined{};
            std::memcpy(joined.data(), m_pending.data(), m_pendingSize);
            const std::size_t taken = std::min<std::size_t>(size, 4);
            std::memcpy(joined.data() + m_pendingSize, in, taken);
            const Decoded decoded = decode(joined.data(), m_pendingSize + taken);
            if (decoded.character == kIncomplete) {
                // decode() reports an incomplete character only for fewer than 4 bytes in total,
                // so `taken` was the whole piece and nothing of it is lost by returning here.
                std::memcpy(m_pending.data(), joined.data(), m_pendingSize + taken);
                m_pendingSize += taken;
                out.resize(start);
                return;
            }
            // The pending bytes are a well-formed start, so whatever is decoded takes all of them.
            i = decoded.used - m_pendingSize;
            // With E2 82 pending and a piece that starts with 'A', decode() uses 2 bytes as
            // malformed, so `i` is 0 and the 'A' is read again as a character of its own.
            m_pendingSize = 0;
            o = put(o, decoded.character);
        }
        // Only a text that starts with EF can start with a byte-order mark.
        if (m_atStart && i < size && in[i] != 0xEF)
            m_atStart = false;

        // When the loop runs, m_atStart is still set only for a piece that begins with EF, and
        // put() clears it with that first character. The ASCII and two-byte branches do not look
        // at the flag, so it has to be cleared before them, or a U+FEFF further on would be
        // dropped as a mark.
        while (i < size) {
            const unsigned byte = in[i];
            if (byte < 0x80) {
                std::uint64_t word;
                // Takes eight bytes at once when none has its high bit set, a test that gives the
                // same answer in either byte order. ASCII goes out unchanged without a look at
                // m_twoByte, so the code page has to agree with ASCII.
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
                // D0 96 gives (0x10 << 6) | 0x16 = 0x416. Lead bytes C2 to DF give an index from
                // 0x80 to 0x7FF, inside the array. A pair that is cut or has a bad second byte
                // goes to decode() instead.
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
                // The sequence is shorter than its lead byte promises, so at most 3 bytes are kept
                // for the next call.
                m_pendingSize = size - i;
                std::memcpy(m_pending.data(), in + i, m_pendingSize);
                break;
            }
            o = put(o, decoded.character);
            // `used` is at least 1 for malformed bytes too, so the loop always moves on.
            i += decoded.used;
        }
        out.resize(start + static_cast<std::size_t>(o - first));
    }

    void finish(std::string &out) override
    {
        // The pending bytes are the start of one character and count as one "?", however many they
        // are. m_substituted is not reset, so the count runs on over the next text.
        if (m_pendingSize > 0) {
            out += '?';
            ++m_substituted;
        }
        m_pendingSize = 0;
        m_atStart = true;
    }

private:
    // Both marks are negative, so they cannot be mistaken for a character.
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
        // These bounds apply to the second byte, where some lead bytes narrow them; the loop
        // widens them again for the bytes after it.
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
            // The byte that does not fit is left out of the malformed run, since it may start a
            // character: E2 82 41 gives 2 bytes as malformed, and 41 is read next. F0 80 gives
            // only the lead byte, and the 80 left over becomes a second "?".
            const unsigned byte = p[k];
            if (byte < low || byte > high)
                return {k, kMalformed};
            low = 0x80;
            high = 0xBF;
            // E2 82 AC builds up as 0x2, 0x82 and 0x20AC.
            character = (character << 6) | (byte & 0x3F);
        }
        return {length, static_cast<std::int32_t>(character)};
    }

    // Writes one decoded character, or "?" for kMalformed, and returns the next free position. A
    // dropped mark writes nothing and is not counted. A malformed first sequence ends the start of
    // the text just as a character does.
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
            // The range has to be tested before this cast: cut to 16 bits, U+10041 would come out
            // as U+0041, an 'A'.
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

    // Kept by reference and asked for characters from U+0800 up, so the code page must outlive the
    // recoder.
    const CodePage &m_codePage;
    std::array<short, 0x800> m_twoByte{}; // the byte of each character of one or two UTF-8 bytes, -1 for none
    std::array<unsigned char, 4> m_pending{};
    std::size_t m_pendingSize = 0;
};

// Needs no state between pieces, as each byte is a whole character with its UTF-8 sequence
// prepared in advance. It writes no byte-order mark.
class CodePageToUtf8 final : public Recoder
{
public:
    explicit CodePageToUtf8(const CodePage &codePage)
    {
        // The code page is read only here and its characters are stored in m_sequences, so it need
        // not outlive this recoder.
        for (int byte = 0; byte < 256; ++byte) {
            Sequence &sequence = m_sequences[static_cast<std::size_t>(byte)];
            const auto character = codePage.toUnicode(static_cast<unsigned char>(byte));
            if (!character) {
                sequence = {{'?', 0, 0, 0}, 1, true};
                continue;
            }
            // U+0416 gives D0 96 and U+20AC gives E2 82 AC. Three bytes reach up to U+FFFF, the
            // end of the code pages' plane, so there is no four-byte case.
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
                // Runs of ASCII are copied as in Utf8ToCodePage, on the same condition that the
                // code page agrees with ASCII.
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
            // Four bytes are stored whatever the length, but `o` moves by the length alone, so the
            // next character overwrites the surplus. The last store starts at 3 * (size - 1) at
            // most and so ends within the 3 * size + 1 bytes reserved.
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

// A single-byte encoding of the tables, byte for byte through a map of 256 entries, one way or the other.
class ByteMappingRecoder final : public Recoder
{
public:
    ByteMappingRecoder(const std::array<unsigned char, 256> &bytes, const std::array<bool, 256> &substitutes)
        : m_bytes(bytes), m_substitutes(substitutes)
    {
    }

    void convert(std::string_view bytes, std::string &out) override
    {
        const std::size_t start = out.size();
        char *const o = roomFor(out, start, bytes.size());
        std::size_t substituted = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            o[i] = static_cast<char>(m_bytes[byte]);
            // m_bytes alone decides what is written, also for a character the other side lacks;
            // this map only adds 0 or 1 to the count.
            substituted += m_substitutes[byte];
        }
        m_substituted += substituted;
    }

    void finish(std::string &) override { m_atStart = true; }

private:
    // Copies, not references: the functions that make this recoder pass parts of a local
    // ByteMapping, which is gone when they return.
    std::array<unsigned char, 256> m_bytes;
    std::array<bool, 256> m_substitutes;
};

} // namespace

std::optional<std::string> canonicalEncodingName(std::string_view name)
{
    // The tables are asked before the system, so a name known to both gets the canonical name of
    // the table.
    if (const SingleByteEncoding *table = singleByteEncodingNamed(name))
        return std::string(table->canonicalName);
    return system_recoding::canonicalName(name);
}

bool splitsIntoLinesAtLfBytes(std::string_view encoding)
{
    if (const SingleByteEncoding *table = singleByteEncodingNamed(encoding)) {
        for (std::size_t byte = 0; byte < 256; ++byte) {
            // The two sides differ when 0x0A is not LF or when another byte is. A table with LF at
            // 0x25 alone fails at byte 0x0A.
            if ((table->toUnicode[byte] == u'\n') != (byte == '\n'))
                return false;
        }
        return true;
    }
    return system_recoding::splitsIntoLines(encoding);
}

std::string localeEncoding()
{
    return system_recoding::localeEncoding();
}

std::unique_ptr<Recoder> recoderToCodePage(std::string_view encoding, const CodePage &codePage)
{
    if (isUtf8(encoding))
        return std::make_unique<Utf8ToCodePage>(codePage);
    if (const std::optional<ByteMapping> mapping = byteMappingBetween(encoding, codePage))
        return std::make_unique<ByteMappingRecoder>(mapping->toCodePage, mapping->lackedByCodePage);
    // This throws for a name the system does not know, so it has to come after the choices that
    // can do without the system.
    return system_recoding::toCodePage(encoding, codePage);
}

std::unique_ptr<Recoder> recoderFromCodePage(const CodePage &codePage, std::string_view encoding)
{
    if (isUtf8(encoding))
        return std::make_unique<CodePageToUtf8>(codePage);
    // The encoding is the first argument in this direction too. The direction lies in taking
    // fromCodePage with lackedByEncoding, and the two have to be picked together.
    if (const std::optional<ByteMapping> mapping = byteMappingBetween(encoding, codePage))
        return std::make_unique<ByteMappingRecoder>(mapping->fromCodePage, mapping->lackedByEncoding);
    return system_recoding::fromCodePage(codePage, encoding);
}

} // namespace platform
