#include "file_lines.h"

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

void FileLineSplitter::split(std::string_view piece, std::vector<Segment> &segments)
{
    while (!m_ended && !piece.empty()) {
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
            return;
        }
        const char end = piece[found];
        if (end == '\0') {
            if (found > 0) {
                segments.push_back({piece.substr(0, found), !m_inLine, false});
                m_inLine = true;
            }
            m_ended = true;
            return;
        }
        segments.push_back({piece.substr(0, found), !m_inLine, true});
        m_inLine = false;
        m_afterCr = end == '\r';
        piece.remove_prefix(found + 1);
    }
}

bool FileLineSplitter::finish()
{
    const bool open = m_inLine;
    m_inLine = false;
    m_afterCr = false;
    m_ended = false;
    return open;
}

} // namespace tovrin
