#pragma once

#include "platform/command/byte_streams.h"
#include "tovrin/cli/crlf_judge.h"
#include "tovrin/cli/find_key/single_byte_search.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tovrin {

// The enciphered lines of a file written before texts were stored with their trailer, in the framing of
// line_framing, as tovrin-cli's line pipeline reads lines of any bytes. Such a file holds every line up to its
// first zero byte, with CR LF after it, and its lone CR and LF bytes are still the line's own: only the reading
// rules made them line breaks. So lines end here only at CR LF, and a CR LF that CrLfJudge finds to be two bytes
// of its line is framed as such a pair. The text ends at the first zero byte: what came after it is gone.
//
// The file has no zero byte before its text's end, so it is nearly framed as it stands: the text goes through in
// chunks, each read and judged by one of several threads. They judge every CR LF two ways: as if its line began 16
// bytes or more before it (the last 16 bytes alone make the cipher's state there), and, where the pair before it
// is closer, as if its line began right after that one. In the text's order the reader then follows where lines
// start, takes the verdict that holds, judges what neither covers, and frames the pairs that join their line.
// Throws what the input throws, where its bytes come.
class RepairedText final : public platform::ByteSource
{
public:
    static constexpr std::size_t kChunkBytes = std::size_t(512) << 10;

    // Throws std::invalid_argument without a model. `judges`: threads that read and judge chunks ahead; 0: as
    // many as the machine has to spare.
    RepairedText(platform::ByteSource &input, std::uint16_t key, std::vector<TextModel> models, unsigned judges = 0,
                 std::size_t chunkBytes = kChunkBytes);
    ~RepairedText() override;
    RepairedText(const RepairedText &) = delete;
    RepairedText &operator=(const RepairedText &) = delete;

    std::size_t read(char *buffer, std::size_t size) override;

    // CR LF pairs taken for bytes of a line so far.
    std::size_t joined() const { return m_joined; }
    // After the end: where a zero byte ended the text, if one did.
    std::optional<std::uint64_t> zeroAt() const { return m_zeroAt; }

private:
    struct Chunk;

    // Reads the next chunk, if the text goes on and there is room for it, and judges it: on a judging thread, or
    // on the reading one where there is none. False when there is nothing more to read or the text is stopped.
    bool produce(std::unique_lock<std::mutex> &lock);
    void fill(Chunk &chunk);
    void judge(Chunk &chunk) const;
    void judgeChunks();
    // Follows where lines start through the chunk, judges what could not be judged ahead and frames the pairs
    // that join their line.
    void settle(Chunk &chunk);
    std::unique_ptr<Chunk> nextChunk();

    platform::ByteSource &m_input;
    const std::uint16_t m_key;
    const CrLfJudge m_judge;
    const std::size_t m_chunkBytes;
    unsigned m_judgeCount = 0;
    std::size_t m_maxInFlight = 0;

    // Shared between the threads, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_chunkJudged;
    std::condition_variable m_room;
    std::map<std::size_t, std::unique_ptr<Chunk>> m_judged; // by their place in the text
    std::vector<std::unique_ptr<Chunk>> m_free;
    std::size_t m_nextToRead = 0;
    std::size_t m_nextToServe = 0;
    bool m_reading = false; // a thread is reading: the reading state below is its own
    bool m_readAll = false; // the text has no more chunks
    bool m_stopping = false;

    // The reading state.
    std::uint64_t m_readAt = 0; // where the next chunk's own bytes start in the input
    std::string m_carry;        // the bytes before it, and the ones after that were already read
    std::size_t m_carryContext = 0;
    bool m_inputEnded = false;

    // The reader's, in the text's order.
    std::unique_ptr<Chunk> m_current;
    std::size_t m_served = 0;
    std::uint64_t m_lineStart = 0;
    std::uint64_t m_afterPair = 0; // after the last pair so far, or the text's start
    std::vector<std::size_t> m_joins;
    bool m_ended = false;
    std::size_t m_joined = 0;
    std::optional<std::uint64_t> m_zeroAt;

    std::vector<std::thread> m_judges;
};

} // namespace tovrin
