/*
 * Cuts a file's bytes into lines, or only counts their breaks, while the bytes arrive in pieces.
 * The splitter keeps three flags between calls, so a line or a CR LF may be cut at any byte;
 * splitUntil() and takeEmptyLines() share them and can take turns on one stream, each starting
 * where the other stopped. The measure keeps its own state and makes no segments. Pieces must come
 * in file order, with finish() after the last.
 */
#include "tovrin/core/stored_text/file_line_splitter.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovrin {

std::size_t findZeroOrLineBreak(std::string_view bytes)
{
    const char *const data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: lines are searched for in every byte of a file, and the cipher itself takes
    // about a cycle a byte.
    const __m128i zero = _mm_setzero_si128();
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i found = _mm_or_si128(_mm_cmpeq_epi8(block, zero),
                                           _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
        // Bit n of the mask stands for byte n, so the lowest set bit is the first match: a mask of
        // 0x44 gives i + 2.
        if (const int mask = _mm_movemask_epi8(found))
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; i < size; ++i) {
        if (data[i] == '\0' || data[i] == '\r' || data[i] == '\n')
            return i;
    }
    return std::string_view::npos;
}

// Segments are views into `piece` and last only as long as its buffer. "ab\r\ncd" gives "ab",
// which starts and ends its line, then "cd", which stays open for the next piece.
template <bool StopAtEmptyLine>
std::size_t FileLineSplitter::splitUntil(std::string_view piece, std::vector<Segment> &segments)
{
    const std::size_t size = piece.size();
    while (!m_ended && !piece.empty()) {
        // The CR, perhaps the last byte of an earlier piece, has already ended the line, so its LF
        // is dropped. The loop test then runs again because the piece may now be empty.
        if (m_afterCr) {
            m_afterCr = false;
            if (piece.front() == '\n') {
                piece.remove_prefix(1);
                continue;
            }
        }
        const std::size_t found = findZeroOrLineBreak(piece);
        if (found == std::string_view::npos) {
            segments.push_back({piece, !m_inLine, false});
            m_inLine = true;
            return size;
        }
        const char end = piece[found];
        if (end == '\0') {
            // A zero right after a line break adds no segment, so no empty last line appears. The
            // whole piece counts as taken, and later calls take nothing.
            if (found > 0) {
                segments.push_back({piece.substr(0, found), !m_inLine, false});
                m_inLine = true;
            }
            m_ended = true;
            return size;
        }
        // With a line open, a break at position 0 ends that line and is taken below. Otherwise the
        // break is left in place: "a\n\nb" returns 2.
        if (StopAtEmptyLine && found == 0 && !m_inLine)
            break;
        segments.push_back({piece.substr(0, found), !m_inLine, true});
        m_inLine = false;
        m_afterCr = end == '\r';
        piece.remove_prefix(found + 1);
    }
    return size - piece.size();
}

// The header's inline callers see only the template's declaration, so both forms must be
// instantiated here to link.
template std::size_t FileLineSplitter::splitUntil<false>(std::string_view, std::vector<Segment> &);
template std::size_t FileLineSplitter::splitUntil<true>(std::string_view, std::vector<Segment> &);

std::size_t FileLineSplitter::takeEmptyLines(std::string_view piece, std::size_t &lines)
{
    if (m_inLine || m_ended)
        return 0;
    const char *const data = piece.data();
    const std::size_t size = piece.size();
    std::size_t i = 0;
    while (i < size) {
#if defined(__SSE2__)
        // Sixteen LF, or eight CR LF, at a time.
        if (!m_afterCr) {
            const __m128i lf = _mm_set1_epi8('\n');
            // Lanes are little-endian, so 0x0A0D is CR, then LF in memory.
            const __m128i crLf = _mm_set1_epi16(0x0A0D);
            while (i + 16 <= size) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
                if (_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)) == 0xFFFF)
                    lines += 16;
                else if (_mm_movemask_epi8(_mm_cmpeq_epi8(block, crLf)) == 0xFFFF)
                    lines += 8;
                else
                    break;
                i += 16;
            }
            if (i == size)
                break;
        }
#endif
        const char byte = data[i];
        if (byte == '\n') {
            // The CR already counted this line, possibly in an earlier call.
            lines += m_afterCr ? 0 : 1;
            m_afterCr = false;
        } else if (byte == '\r') {
            ++lines;
            m_afterCr = true;
        } else {
            // A zero byte stops here too; splitUntil() is left to end the text at it.
            break;
        }
        ++i;
    }
    return i;
}

bool FileLineSplitter::finish()
{
    const bool open = m_inLine;
    m_inLine = false;
    m_afterCr = false;
    m_ended = false;
    return open;
}

bool FileTextMeasure::add(std::string_view piece)
{
    if (m_ended)
        return false;
    const char *const data = piece.data();
    std::size_t size = piece.size();
    std::size_t i = 0;
    const auto takeByte = [this](char byte) {
        // A CR is counted only once the next byte is known: "\r\r\n" gives one lone break and one
        // pair.
        if (byte == '\n')
            ++(m_crLast ? m_pairs : m_lone);
        else if (m_crLast)
            ++m_lone;
        m_crLast = byte == '\r';
        m_breakLast = byte == '\r' || byte == '\n';
    };
#if defined(__SSE2__)
    // Sixteen bytes at a time, counted in byte lanes that are added up before they can overflow.
    const __m128i zero = _mm_setzero_si128();
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    __m128i crBefore = _mm_cvtsi32_si128(m_crLast ? 0xFF : 0); // lane j: the byte before byte j is a CR
    __m128i pairs = zero;
    __m128i lone = zero;
    int counted = 0;
    const auto addUp = [&] {
        // Each half sums eight lanes, at most 8 * 255 = 2040, so its low 16-bit word holds the
        // whole sum.
        const __m128i pairSums = _mm_sad_epu8(pairs, zero);
        const __m128i loneSums = _mm_sad_epu8(lone, zero);
        m_pairs += static_cast<unsigned>(_mm_extract_epi16(pairSums, 0) + _mm_extract_epi16(pairSums, 4));
        m_lone += static_cast<unsigned>(_mm_extract_epi16(loneSums, 0) + _mm_extract_epi16(loneSums, 4));
        pairs = zero;
        lone = zero;
        counted = 0;
    };
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        if (const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi8(block, zero)); zeros != 0) {
            size = i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(zeros))); // the rest by bytes
            break;
        }
        const __m128i crs = _mm_cmpeq_epi8(block, cr);
        const __m128i lfs = _mm_cmpeq_epi8(block, lf);
        // Shifting by one byte puts each CR's mark on the byte after it; the mark of byte 15 is
        // carried into the next block.
        const __m128i afterCr = _mm_or_si128(_mm_slli_si128(crs, 1), crBefore);
        crBefore = _mm_srli_si128(crs, 15);
        // An LF after a CR ends a pair; an LF after anything else, or anything but an LF after a CR, is alone.
        pairs = _mm_sub_epi8(pairs, _mm_and_si128(lfs, afterCr));
        // A matching lane is 0xFF, that is -1, so subtracting it adds one. Each lane grows by at
        // most one a block, hence the limit of 255.
        lone = _mm_sub_epi8(lone, _mm_xor_si128(lfs, afterCr));
        if (++counted == 255)
            addUp();
    }
    addUp();
    // The block loop leaves these flags alone, so they are set from the last byte it took; with no
    // block taken, the earlier piece's flags must stand.
    if (i > 0) {
        m_crLast = data[i - 1] == '\r';
        m_breakLast = m_crLast || data[i - 1] == '\n';
    }
#endif
    for (; i < size; ++i) {
        if (data[i] == '\0') {
            size = i;
            break;
        }
        takeByte(data[i]);
    }
    m_fileBytes += size;
    // `size` was lowered only if a zero byte was met.
    if (size < piece.size())
        m_ended = true;
    return !m_ended;
}

void FileTextMeasure::finish()
{
    // A CR at the text's very end ends its line on its own.
    if (m_crLast)
        ++m_lone;
    // Cleared so that a second call adds nothing; m_breakLast stays, since lineCount() reads it.
    m_crLast = false;
}

} // namespace tovrin
