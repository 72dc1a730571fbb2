#include "tovrin/cli/saved_line_splitter.h"

namespace tovrin {

namespace {

constexpr std::string_view kCr = "\r";

// Whether a text's line ends are CR LF: it holds one, and not many more lone CRs and LFs than its enciphered bytes
// hold by chance (two values in 256, so a few in a short text), where a text that ends its lines otherwise has
// one a line. Taking a text of LF line ends for one of CR LF costs less than the other way round: its lines run
// together, and only the first of them is read as a line's start, where the other way the parts of split lines
// would be deciphered from the key as if they began lines.
bool endsLinesWithCrLf(std::string_view text)
{
    std::size_t crLf = 0;
    std::size_t lone = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++crLf;
            ++i;
        } else if (text[i] == '\r' || text[i] == '\n') {
            ++lone;
        }
    }
    return crLf > 0 && lone <= 2 * crLf + 4 + text.size() / 64;
}

} // namespace

void SavedLineSplitter::split(std::string_view piece, std::vector<Segment> &segments)
{
    m_held.clear(); // the caller is done with the segments of the last call
    if (m_ends == Ends::Undecided) {
        // The first bytes of the text decide, however small the pieces in which they come.
        m_undecided.append(piece);
        if (m_undecided.size() < kDecidingBytes && m_undecided.find('\0') == std::string::npos)
            return;
        decide(segments);
        return;
    }
    if (m_ends == Ends::AnyBreak)
        m_anyBreak.split(piece, segments);
    else
        splitAtCrLf(piece, segments);
}

void SavedLineSplitter::decide(std::vector<Segment> &segments)
{
    m_held.swap(m_undecided);
    m_ends = endsLinesWithCrLf(std::string_view(m_held).substr(0, m_held.find('\0'))) ? Ends::CrLfOnly : Ends::AnyBreak;
    if (m_ends == Ends::AnyBreak)
        m_anyBreak.split(m_held, segments);
    else
        splitAtCrLf(m_held, segments);
}

void SavedLineSplitter::splitAtCrLf(std::string_view piece, std::vector<Segment> &segments)
{
    if (m_ended)
        return;
    if (const std::size_t zero = piece.find('\0'); zero != std::string_view::npos) {
        piece = piece.substr(0, zero);
        m_ended = true;
    }
    if (piece.empty())
        return;
    std::size_t at = 0;
    if (m_heldCr) {
        m_heldCr = false;
        if (piece.front() == '\n') {
            add({}, true, segments);
            at = 1;
        } else {
            add(kCr, false, segments);
        }
    }
    for (std::size_t end; (end = piece.find("\r\n", at)) != std::string_view::npos; at = end + 2)
        add(piece.substr(at, end - at), true, segments);
    std::string_view rest = piece.substr(at);
    if (!m_ended && rest.ends_with('\r')) {
        m_heldCr = true;
        rest.remove_suffix(1);
    }
    if (!rest.empty())
        add(rest, false, segments);
}

void SavedLineSplitter::add(std::string_view bytes, bool endsLine, std::vector<Segment> &segments)
{
    segments.push_back({bytes, !m_inLine, endsLine});
    m_inLine = !endsLine;
}

bool SavedLineSplitter::finish(std::vector<Segment> &segments)
{
    m_held.clear();
    if (m_ends == Ends::Undecided)
        decide(segments);
    bool open = false;
    if (m_ends == Ends::AnyBreak) {
        open = m_anyBreak.finish();
    } else {
        if (m_heldCr)
            add(kCr, false, segments);
        open = m_inLine;
    }
    // Ready for another text; the segments given may still point into the bytes held back.
    std::string held = std::move(m_held);
    *this = SavedLineSplitter();
    m_held = std::move(held);
    return open;
}

} // namespace tovrin
