#include "tovrin/cli/repaired_text.h"

#include "tovrin/core/line_cipher_stream.h"
#include "tovrin/core/stored_text/stored_text_reader.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

namespace tovrin {

namespace {

// The cipher's state after 16 bytes of a line is that of its last 16 bytes alone.
constexpr std::size_t kStateMemory = 16;
// What a chunk holds after its own bytes, for judging its last pairs.
constexpr std::size_t kAfter = CrLfJudge::kLookahead;
// What a pair of a chunk was judged: as the pair of a line that began 16 bytes or more before it, and as that of a
// line that began right after the pair before it (or at the text's start) where that was less than 16 bytes before.
// Each verdict takes two bits beside the pair's place.
constexpr std::uint32_t kUnjudged = 0;
constexpr std::uint32_t kJoins = 1;
constexpr std::uint32_t kBreaks = 2;
constexpr std::uint32_t kVerdictBits = 2;
constexpr std::uint32_t kVerdictMask = (1u << kVerdictBits) - 1;
constexpr std::uint32_t kPlaceShift = 2 * kVerdictBits;
constexpr std::size_t kLargestChunk = std::size_t(1) << (32 - kPlaceShift - 1);

} // namespace

struct RepairedText::Chunk
{
    // The 16 bytes before its own (fewer at the text's start), its own bytes, and those after them that judging
    // needs: a buffer used again, whose memory is not faulted in anew for every chunk.
    std::string bytes;
    std::size_t size = 0;  // of those that hold text
    std::size_t begin = 0; // of its own bytes
    std::size_t end = 0;
    std::uint64_t at = 0;   // where its own bytes start in the input
    bool textEnds = false;  // the text ends at `size`
    bool last = false;      // the text ends at `end`
    bool zeroEnded = false; // a zero byte ended it
    // Every CR LF of its own bytes: its place after `begin`, shifted by kPlaceShift, and its two verdicts.
    std::vector<std::uint32_t> pairs;
    std::exception_ptr failure;
};

RepairedText::RepairedText(platform::ByteSource &input, std::uint16_t key, std::vector<TextModel> models,
                           unsigned judges, std::size_t chunkBytes)
    : m_input(input), m_key(key), m_judge(key, std::move(models)),
      m_chunkBytes(std::clamp<std::size_t>(chunkBytes, 1, kLargestChunk))
{
    if (judges == 0) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        judges = std::clamp(cores > 2 ? cores - 2 : 1u, 1u, 4u);
    }
    m_judgeCount = judges;
    m_maxInFlight = 2 * std::size_t(judges) + 1;
}

RepairedText::~RepairedText()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_room.notify_all();
    m_chunkJudged.notify_all();
    for (std::thread &judge : m_judges)
        judge.join();
}

std::size_t RepairedText::read(char *buffer, std::size_t size)
{
    std::size_t used = 0;
    while (used < size && !m_ended) {
        if (m_current && m_served < m_current->end) {
            const std::size_t count = std::min(size - used, m_current->end - m_served);
            std::memcpy(buffer + used, m_current->bytes.data() + m_served, count);
            used += count;
            m_served += count;
            continue;
        }
        if (m_current && m_current->last) {
            m_ended = true;
            break;
        }
        std::unique_ptr<Chunk> chunk = nextChunk();
        if (!chunk) {
            m_ended = true;
            break;
        }
        if (chunk->failure) {
            m_ended = true;
            std::rethrow_exception(chunk->failure);
        }
        settle(*chunk);
        m_served = chunk->begin;
        std::swap(m_current, chunk);
        if (chunk) {
            const std::lock_guard lock(m_mutex);
            m_free.push_back(std::move(chunk));
        }
    }
    return used;
}

std::unique_ptr<RepairedText::Chunk> RepairedText::nextChunk()
{
    // The first chunk is read here; the threads start once the text goes on after it.
    if (m_nextToServe == 1 && m_judges.empty()) {
        for (unsigned i = 0; i < m_judgeCount; ++i) {
            try {
                m_judges.emplace_back(&RepairedText::judgeChunks, this);
            } catch (const std::system_error &) {
                break; // where the system gives fewer threads, the reading thread reads and judges the rest
            }
        }
    }
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (const auto found = m_judged.find(m_nextToServe); found != m_judged.end()) {
            std::unique_ptr<Chunk> chunk = std::move(found->second);
            m_judged.erase(found);
            ++m_nextToServe;
            lock.unlock();
            m_room.notify_all();
            return chunk;
        }
        if (m_judges.empty()) {
            if (!produce(lock))
                return nullptr;
            continue;
        }
        m_chunkJudged.wait(lock);
    }
}

void RepairedText::judgeChunks()
{
    std::unique_lock lock(m_mutex);
    while (produce(lock)) {
    }
}

bool RepairedText::produce(std::unique_lock<std::mutex> &lock)
{
    m_room.wait(lock, [this] {
        return m_stopping || m_readAll || (!m_reading && m_nextToRead < m_nextToServe + m_maxInFlight);
    });
    if (m_stopping || m_readAll)
        return false;
    m_reading = true;
    const std::size_t index = m_nextToRead++;
    std::unique_ptr<Chunk> chunk;
    if (!m_free.empty()) {
        chunk = std::move(m_free.back());
        m_free.pop_back();
    }
    lock.unlock();
    bool read = false;
    try {
        if (!chunk)
            chunk = std::make_unique<Chunk>();
        fill(*chunk);
        read = true;
    } catch (...) {
        if (!chunk)
            chunk = std::make_unique<Chunk>();
        chunk->failure = std::current_exception();
        chunk->last = true;
    }
    lock.lock();
    m_reading = false;
    m_readAll = m_readAll || chunk->last;
    lock.unlock();
    m_room.notify_all();
    if (read) {
        try {
            judge(*chunk);
        } catch (...) {
            chunk->failure = std::current_exception();
            chunk->last = true;
        }
    }
    lock.lock();
    // A zero byte among its own bytes ends the text there: the chunks read after it go unused.
    m_readAll = m_readAll || chunk->last;
    m_judged.emplace(index, std::move(chunk));
    m_chunkJudged.notify_all();
    return true;
}

void RepairedText::fill(Chunk &chunk)
{
    const std::size_t want = m_carryContext + m_chunkBytes + kAfter;
    if (chunk.bytes.size() < want)
        chunk.bytes.resize(kStateMemory + m_chunkBytes + kAfter);
    char *const bytes = chunk.bytes.data();
    std::memcpy(bytes, m_carry.data(), m_carry.size());
    std::size_t filled = m_carry.size();
    while (!m_inputEnded && filled < want) {
        const std::size_t got = m_input.read(bytes + filled, want - filled);
        m_inputEnded = got == 0;
        filled += got;
    }
    chunk.size = filled;
    chunk.begin = m_carryContext;
    chunk.at = m_readAt;
    std::size_t end = std::min(chunk.begin + m_chunkBytes, filled);
    if (end < filled && bytes[end - 1] == '\r' && bytes[end] == '\n')
        ++end; // a CR LF stays in one chunk
    chunk.end = end;
    chunk.textEnds = m_inputEnded;
    chunk.last = m_inputEnded && end == filled;
    chunk.zeroEnded = false;
    chunk.failure = nullptr;
    chunk.pairs.clear();
    m_readAt += end - chunk.begin;
    const std::size_t carryFrom = end - std::min(kStateMemory, end);
    m_carry.assign(bytes + carryFrom, filled - carryFrom);
    m_carryContext = end - carryFrom;
}

void RepairedText::judge(Chunk &chunk) const
{
    const char *const bytes = chunk.bytes.data();
    if (const void *zero = std::memchr(bytes + chunk.begin, '\0', chunk.size - chunk.begin)) {
        chunk.size = static_cast<std::size_t>(static_cast<const char *>(zero) - bytes);
        chunk.textEnds = true;
        if (chunk.size <= chunk.end) {
            chunk.end = chunk.size;
            chunk.last = true;
            chunk.zeroEnded = true;
        }
    }
    const std::string_view text(bytes, chunk.size);
    const auto verdict = [&](std::size_t at, std::size_t lineLength) {
        const std::uint16_t state = LineCipherStream::stateAfter(m_key, text.substr(at - lineLength, lineLength));
        return m_judge.joins(text, at, chunk.textEnds, state, lineLength) ? kJoins : kBreaks;
    };
    // Where a line starts after the last pair before, if that is in the chunk's bytes: the text's start, or after a
    // pair among the bytes before its own.
    std::size_t afterPair = chunk.at == chunk.begin ? 0 : std::string_view::npos;
    for (std::size_t at = 0; at + 1 < chunk.begin; ++at) {
        if (bytes[at] == '\r' && bytes[at + 1] == '\n')
            afterPair = at + 2;
    }
    for (std::size_t at = chunk.begin; at < chunk.end;) {
        const void *found = std::memchr(bytes + at, '\r', chunk.end - at);
        if (!found)
            break;
        at = static_cast<std::size_t>(static_cast<const char *>(found) - bytes);
        if (at + 1 == chunk.size || bytes[at + 1] != '\n') {
            ++at; // a lone CR is a byte of its line
            continue;
        }
        const std::uint32_t inLongLine = at >= kStateMemory ? verdict(at, kStateMemory) : kUnjudged;
        const std::uint32_t afterBreak = afterPair != std::string_view::npos && at - afterPair < kStateMemory
                                             ? verdict(at, at - afterPair)
                                             : kUnjudged;
        chunk.pairs.push_back(static_cast<std::uint32_t>((at - chunk.begin) << kPlaceShift) |
                              (afterBreak << kVerdictBits) | inLongLine);
        at += 2;
        afterPair = at;
    }
}

void RepairedText::settle(Chunk &chunk)
{
    const std::string_view text(chunk.bytes.data(), chunk.size);
    m_joins.clear();
    for (const std::uint32_t pair : chunk.pairs) {
        const std::size_t offset = pair >> kPlaceShift;
        const std::size_t at = chunk.begin + offset;
        const std::uint64_t position = chunk.at + offset;
        const std::uint64_t lineLength = position - m_lineStart;
        const std::uint32_t afterBreak = (pair >> kVerdictBits) & kVerdictMask;
        bool joins = false;
        if (lineLength >= kStateMemory) {
            joins = (pair & kVerdictMask) == kJoins;
        } else if (afterBreak != kUnjudged && m_lineStart == m_afterPair) {
            joins = afterBreak == kJoins;
        } else {
            // A short line whose start the chunk's judge did not know: a pair before it joined it, or it began just
            // before the bytes the chunk holds.
            const auto length = static_cast<std::size_t>(lineLength);
            const std::uint16_t state = LineCipherStream::stateAfter(m_key, text.substr(at - length, length));
            joins = m_judge.joins(text, at, chunk.textEnds, state, length);
        }
        if (joins)
            m_joins.push_back(at);
        else
            m_lineStart = position + 2;
        m_afterPair = position + 2;
    }
    // The pairs are framed once all are judged: a short line's state comes from the bytes as the file holds them.
    for (const std::size_t at : m_joins) {
        chunk.bytes[at] = line_framing::kEscape;
        chunk.bytes[at + 1] = line_framing::kPairCode;
    }
    m_joined += m_joins.size();
    if (chunk.zeroEnded)
        m_zeroAt = chunk.at + (chunk.end - chunk.begin);
}

} // namespace tovrin
