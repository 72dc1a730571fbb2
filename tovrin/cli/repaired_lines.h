#pragma once

#include "platform/command/byte_streams.h"
#include "tovrin/cli/find_key/single_byte_search.h"
#include "tovrin/core/stored_text/stored_text_reader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovrin {

// The enciphered lines of a file written before texts were stored with their trailer. Such a file holds every
// line up to its first zero byte, with CR LF after it, and its lone CR and LF bytes are still the line's own:
// only the reading rules made them line breaks. So lines end here only at CR LF. A CR LF may also be a pair of
// bytes inside a line; the line cipher tells which: from a line's 17th byte on, the key stream depends only on
// the enciphered bytes before it, so a line read whole deciphers whole, and the bytes after a CR LF read as
// prose either as the start of a new line or as the rest of the line before it. The pair joins its line where
// that reads more plausibly by far. The text ends at the first zero byte: what came after it is gone.
class RepairedLines final : public TextLineSource
{
public:
    // Throws std::invalid_argument without a model.
    RepairedLines(platform::ByteSource &input, std::uint16_t key, std::vector<TextModel> models);

    bool read(std::vector<TextSegment> &segments) override;

    // CR LF pairs taken for bytes of a line so far.
    std::size_t joined() const { return m_joined; }
    // After the end: where a zero byte ended the text, if one did.
    std::optional<std::uint64_t> zeroAt() const { return m_zeroAt; }

    // How much more plausible than a line break, in bits, a CR LF pair inside a line must read. The two
    // deciphered bytes of the pair already pay for how rare such a pair is; the margin makes up for how far one
    // line's few bytes can stray from prose as the models know it. Tried on licence texts under thousands of keys:
    // lower margins join true line breaks, higher ones miss pairs late in their line.
    static constexpr double kJoinMargin = 8;
    // What a line break costs, in bits, where it leaves a line of 1 to kShortLine bytes before the next CR LF: a
    // line that short is rare in prose, but an old file holds some (a line cut at an early zero byte). Without it a
    // pair a few bytes before its line's end, whose few bytes after it cannot make up the margin, splits its line.
    // Tried on prose under thousands of keys: from 16 bits on, the first true line breaks before such lines join.
    static constexpr std::size_t kShortLine = 8;
    static constexpr double kShortLineCost = 14;

private:
    // Whether the CR LF at `at` in the buffer joins the line before it, the cipher's state before it being
    // `state` and its line `lineLength` bytes long so far; needs the bytes after it in the buffer.
    bool joins(std::size_t at, std::uint16_t state, std::size_t lineLength) const;
    // Judges beforehand, on several threads, every CR LF of the buffer that comes after 16 bytes of its line and
    // before the buffer's last telling bytes, for a line that long: the last 16 bytes alone make the state.
    void judgeAhead();
    void judgeAhead(std::size_t from, std::size_t to);
    double bestScore(const std::string_view bytes, std::uint16_t state, std::size_t position) const;
    // Takes the current line's bytes up to `at` into the cipher's state.
    void follow(std::size_t at);
    void emit(std::vector<TextSegment> &segments, std::size_t end, bool endsLine);
    // Reads more, keeping the buffer from `keep` on; false at the end of the input.
    bool readMore(std::size_t keep);

    platform::ByteSource &m_input;
    const std::uint16_t m_key;
    std::vector<TextModel> m_models;

    std::string m_buffer;
    std::vector<char> m_judged;   // for each CR of the buffer judged ahead: kJoins or kBreaks; else 0
    std::size_t m_judgedTo = 0;   // the CR LF pairs before here have been judged ahead where they could be
    std::size_t m_used = 0;       // bytes in the buffer
    std::size_t m_scan = 0;       // where the search for the next CR LF goes on
    std::size_t m_start = 0;      // of the bytes of the current line not yet given
    std::size_t m_followed = 0;   // the state covers the current line up to here
    std::uint16_t m_state;        // the cipher's state after the current line's bytes so far
    std::size_t m_lineLength = 0; // of the current line up to m_followed
    bool m_lineStarted = false;
    bool m_inputEnded = false;
    bool m_done = false;
    std::size_t m_joined = 0;
    std::uint64_t m_bufferAt = 0; // where the buffer starts in the input
    std::optional<std::uint64_t> m_zeroAt;
};

} // namespace tovrin
