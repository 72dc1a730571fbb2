#include "platform/command/line_pipeline.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

constexpr std::size_t kReadSize = std::size_t(64) << 10;
constexpr std::size_t kBlockSize = std::size_t(256) << 10; // a block is cut off once this much has come
constexpr std::size_t kLongLine = std::size_t(1) << 20;    // a line this long is worked on in order
constexpr std::size_t kWorkerPiece = std::size_t(64) << 10;
// A long line goes on in pieces of this size: what is done ahead on a piece, side by side with the others, may
// have to be set right at its start once the pieces before it are done (some tens of kilobytes on average).
constexpr std::size_t kLongPiece = std::size_t(1) << 20;
constexpr std::size_t kBefore = 16; // bytes before a piece of a long line that its work ahead is given

// What is to be done with a block: its lines, by any worker; or a piece of a line too long for a block, by the
// one worker that keeps such a line's state, after the pieces before it.
enum class Task
{
    Lines,
    LongStart,  // the first piece of a long line: the worker begins a text
    LongMiddle, // a piece that the line goes on after
    LongEnd,    // the piece where the line (and the text) ends: the worker finishes
    Written,    // nothing to do
};
// Any worker does the work ahead on a piece of a long line; then, one piece after the other, the one worker that
// keeps the line's state works on it on whichever thread is free.
inline bool isLongPiece(Task task)
{
    return task == Task::LongStart || task == Task::LongMiddle || task == Task::LongEnd;
}

struct Block
{
    // The bytes, in the first `size` bytes of a buffer that is used again: its memory stays with the program and
    // is not cleared or faulted in anew for every block.
    std::string bytes;
    std::size_t size = 0;
    std::string out;
    std::unique_ptr<LineNotes> notes;
    std::unique_ptr<LineNotes> ahead;   // what was done ahead on a piece of a long line
    std::array<char, kBefore> before{}; // the input's bytes just before a piece of a long line
    std::size_t beforeSize = 0;
    Task task = Task::Lines;
    bool textStart = false;
    bool aheadDone = false; // of a piece of a long line, before it is worked on in order
    bool done = false;
};

class Pipeline
{
public:
    Pipeline(ByteSink &sink, LineWork &work, const PipelineOptions &options)
        : m_sink(sink), m_work(work), m_options(options)
    {
        unsigned workers = options.workers;
        if (workers == 0) {
            const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
            workers = std::clamp(cores > 2 ? cores - 2 : 1u, 1u, 4u);
        }
        m_maxInFlight = 2 * workers;
        // Every worker is made before any thread starts, so that the work's list of them does not change under
        // a running thread.
        std::vector<LineWorker *> lineWorkers;
        for (unsigned i = 0; i < workers; ++i)
            lineWorkers.push_back(&work.newWorker());
        m_sequential = &work.newWorker();
        m_workers.reserve(workers);
        // Where the system gives fewer threads (a limit on processes or on memory), the text goes through those
        // that started; without any, the reading thread does all the work itself.
        try {
            m_writer = std::thread(&Pipeline::writeBlocks, this);
        } catch (const std::exception &) {
            return;
        }
        for (LineWorker *worker : lineWorkers) {
            try {
                m_workers.emplace_back(&Pipeline::workOnBlocks, this, std::ref(*worker));
            } catch (const std::exception &) {
                break;
            }
        }
    }

    ~Pipeline() { stopAndJoin(); }

    Pipeline(const Pipeline &) = delete;
    Pipeline &operator=(const Pipeline &) = delete;

    PipelineResult run(ByteSource &source)
    {
        try {
            read(source);
            if (!m_writer.joinable())
                finishWriting(m_converted);
        } catch (...) {
            fail(std::current_exception());
        }
        {
            const std::lock_guard lock(m_mutex);
            m_inputDone = true;
        }
        m_workToDo.notify_all();
        m_blockDone.notify_all();
        stopAndJoin();
        if (m_failure)
            std::rethrow_exception(m_failure);
        return m_result;
    }

private:
    void read(ByteSource &source)
    {
        std::unique_ptr<Block> block = newBlock(); // read, not yet handed on
        std::string converted;
        std::string raw(m_options.input ? kReadSize : 0, '\0');
        bool textStart = true;
        bool longLine = false;
        bool ended = false;
        std::uint64_t blockAt = 0; // where the block starts in the input
        while (!ended && !stopped()) {
            const std::size_t old = block->size;
            std::size_t got = 0;
            if (!m_options.input) {
                // A long line is read a piece at a time, but never in smaller reads than others: a source may give
                // nothing for a read too small for the next thing it has (an escape of two bytes).
                const std::size_t readSize = longLine && old + kReadSize < kLongPiece ? kLongPiece - old : kReadSize;
                makeRoom(*block, readSize);
                got = source.read(block->bytes.data() + old, readSize);
                block->size += got;
            } else {
                got = source.read(raw.data(), raw.size());
                converted.clear();
                if (got > 0)
                    m_options.input->convert(std::string_view(raw.data(), got), converted);
                else
                    m_options.input->finish(converted);
                makeRoom(*block, converted.size());
                std::memcpy(block->bytes.data() + old, converted.data(), converted.size());
                block->size += converted.size();
            }
            ended = got == 0;
            if (m_options.endsAtZero) {
                if (const void *zero = std::memchr(block->bytes.data() + old, '\0', block->size - old)) {
                    block->size = static_cast<std::size_t>(static_cast<const char *>(zero) - block->bytes.data());
                    m_result.zeroAt = blockAt + block->size;
                    ended = true;
                }
            }
            const std::string_view bytes(block->bytes.data(), block->size);

            if (longLine) {
                // The long line goes on, piece by piece, up to its end. Only the bytes just read can end it (with
                // the one before them, which they may join).
                const std::size_t from = old > 0 ? old - 1 : 0;
                const std::size_t newEnd = m_work.afterLastLine(bytes.substr(from));
                const std::size_t lineEnd = newEnd > 0 ? from + newEnd : 0;
                const bool lineDone = ended || lineEnd > 0;
                if (!lineDone && block->size < kLongPiece)
                    continue;
                const std::size_t take = ended || lineEnd == 0 ? bytes.size() : lineEnd;
                longLine = !lineDone;
                blockAt += take;
                block = handOn(std::move(block), take, lineDone ? Task::LongEnd : Task::LongMiddle, false);
                continue;
            }
            if (ended) {
                if (block->size > 0)
                    handOn(std::move(block), block->size, Task::Lines, textStart);
                break;
            }
            if (block->size < kBlockSize)
                continue;
            if (const std::size_t cut = m_work.afterLastLine(bytes); cut > 0) {
                blockAt += cut;
                block = handOn(std::move(block), cut, Task::Lines, textStart);
                textStart = false;
            } else if (block->size >= kLongLine) {
                longLine = true;
                blockAt += block->size;
                block = handOn(std::move(block), block->size, Task::LongStart, textStart);
                textStart = false;
            }
        }
    }

    static void makeRoom(Block &block, std::size_t more)
    {
        if (block.bytes.size() < block.size + more)
            block.bytes.resize(block.size + more);
    }

    // Hands on the first `size` bytes of `block` for `task`, and gives the block that the rest goes on in.
    std::unique_ptr<Block> handOn(std::unique_ptr<Block> block, std::size_t size, Task task, bool textStart)
    {
        std::unique_ptr<Block> next = newBlock();
        const std::size_t rest = block->size - size;
        if (rest > 0) {
            makeRoom(*next, rest);
            std::memcpy(next->bytes.data(), block->bytes.data() + size, rest);
            next->size = rest;
        }
        block->size = size;
        block->task = task;
        block->textStart = textStart;
        keepTail(*block);
        hand(std::move(block));
        return next;
    }

    // Gives the block the bytes before it, and keeps its own last bytes for the next: workers may change them.
    void keepTail(Block &block)
    {
        std::copy_n(m_tail.begin(), m_tailSize, block.before.begin());
        block.beforeSize = m_tailSize;
        const std::size_t own = std::min(block.size, kBefore);
        const std::size_t kept = std::min(m_tailSize, kBefore - own);
        std::copy(m_tail.begin() + static_cast<std::ptrdiff_t>(m_tailSize - kept),
                  m_tail.begin() + static_cast<std::ptrdiff_t>(m_tailSize), m_tail.begin());
        std::copy_n(block.bytes.data() + block.size - own, own, m_tail.begin() + static_cast<std::ptrdiff_t>(kept));
        m_tailSize = kept + own;
    }

    // A block from those written before, or a new one.
    std::unique_ptr<Block> newBlock()
    {
        {
            const std::lock_guard lock(m_mutex);
            std::unique_ptr<Block> block;
            if (!m_free.empty()) {
                block = std::move(m_free.back());
                m_free.pop_back();
            }
            if (!m_freeBytes.empty() && (!block || block->bytes.empty())) {
                if (!block)
                    block = std::make_unique<Block>();
                block->bytes = std::move(m_freeBytes.back());
                m_freeBytes.pop_back();
            }
            if (block)
                return block;
        }
        return std::make_unique<Block>();
    }

    // Puts a block in line for the writer, and for a worker; waits while enough are on the way.
    void hand(std::unique_ptr<Block> block)
    {
        if (m_workers.empty()) {
            workOn(*m_sequential, *block); // without worker threads it does every block, in order
            block->task = Task::Written;
        }
        if (!m_writer.joinable()) {
            write(*block, m_converted);
            recycle(std::move(block));
            return;
        }
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_ordered.size() < m_maxInFlight || m_stopped; });
        if (m_stopped)
            return;
        Block *const handed = block.get();
        const bool needsWork = handed->task != Task::Written;
        handed->done = !needsWork;
        m_ordered.push_back(std::move(block));
        if (needsWork) {
            if (isLongPiece(handed->task))
                m_inOrder.push_back(handed);
            m_toDo.push_back(handed);
            m_workToDo.notify_one();
        } else {
            m_blockDone.notify_all();
        }
    }

    bool workReady() const { return !m_toDo.empty(); }

    void workOnBlocks(LineWorker &worker)
    {
        for (;;) {
            Block *block = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_workToDo.wait(lock, [this] { return workReady() || (m_inputDone && m_toDo.empty()) || m_stopped; });
                if (m_stopped || m_toDo.empty())
                    return;
                block = m_toDo.front();
                m_toDo.pop_front();
            }
            const bool lines = block->task == Task::Lines;
            try {
                if (lines)
                    workOn(worker, *block);
                else
                    block->ahead = m_work.workAhead(block->bytes.data(), block->size,
                                                    std::string_view(block->before.data(), block->beforeSize));
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            if (!lines) {
                if (!workInOrder(*block))
                    return;
                continue;
            }
            {
                // The bytes are done with before the block is written: they go back for the reader at once.
                const std::lock_guard lock(m_mutex);
                m_freeBytes.push_back(std::move(block->bytes));
                block->bytes = std::string();
                block->done = true;
            }
            m_blockDone.notify_all();
        }
    }

    // The work ahead on `piece` is done: whichever worker finds the next piece in order ready has the long line's
    // worker work on it, and on the ones ready after it. False on a failure.
    bool workInOrder(Block &piece)
    {
        std::unique_lock lock(m_mutex);
        piece.aheadDone = true;
        while (!m_inOrderBusy && !m_stopped && !m_inOrder.empty() && m_inOrder.front()->aheadDone) {
            Block *const next = m_inOrder.front();
            m_inOrder.pop_front();
            m_inOrderBusy = true;
            lock.unlock();
            try {
                workOn(*m_sequential, *next);
            } catch (...) {
                fail(std::current_exception());
                return false;
            }
            lock.lock();
            m_inOrderBusy = false;
            next->done = true;
            m_blockDone.notify_all();
        }
        return true;
    }

    static void workOn(LineWorker &worker, Block &block)
    {
        char *const bytes = block.bytes.data();
        switch (block.task) {
        case Task::Lines:
            worker.begin(block.textStart);
            for (std::size_t at = 0; at < block.size; at += kWorkerPiece)
                worker.piece(bytes + at, std::min(kWorkerPiece, block.size - at), block.out);
            worker.finish(block.out);
            break;
        case Task::LongStart:
            worker.begin(block.textStart);
            worker.takeAhead(std::move(block.ahead));
            worker.piece(bytes, block.size, block.out);
            break;
        case Task::LongMiddle:
            worker.takeAhead(std::move(block.ahead));
            worker.piece(bytes, block.size, block.out);
            break;
        case Task::LongEnd:
            worker.takeAhead(std::move(block.ahead));
            worker.piece(bytes, block.size, block.out);
            worker.finish(block.out);
            break;
        case Task::Written:
            return;
        }
        block.notes = worker.takeNotes();
    }

    // A written block goes back for the reader to fill again.
    void recycle(std::unique_ptr<Block> block)
    {
        block->size = 0;
        block->out.clear();
        block->notes.reset();
        block->ahead.reset();
        block->aheadDone = false;
        block->done = false;
        const std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(block));
    }

    void writeBlocks()
    {
        std::string converted;
        try {
            for (;;) {
                std::unique_ptr<Block> block;
                {
                    std::unique_lock lock(m_mutex);
                    m_blockDone.wait(lock, [this] {
                        return m_stopped || (!m_ordered.empty() && m_ordered.front()->done) ||
                               (m_inputDone && m_ordered.empty());
                    });
                    if (m_stopped)
                        return;
                    if (m_ordered.empty())
                        break;
                    block = std::move(m_ordered.front());
                    m_ordered.pop_front();
                }
                m_room.notify_one();
                write(*block, converted);
                recycle(std::move(block));
            }
            finishWriting(converted);
        } catch (...) {
            fail(std::current_exception());
        }
    }

    void write(Block &block, std::string &converted)
    {
        if (!m_options.output) {
            m_work.write(block.out, std::move(block.notes), m_sink);
            return;
        }
        converted.clear();
        m_options.output->convert(block.out, converted);
        m_work.write(converted, std::move(block.notes), m_sink);
    }

    // After the last block: what the output's conversion still holds, then the work's own end of the output.
    void finishWriting(std::string &converted)
    {
        if (m_options.output) {
            converted.clear();
            m_options.output->finish(converted);
            m_sink.write(converted);
        }
        m_work.finishOutput(m_sink);
    }

    void fail(std::exception_ptr failure)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_failure)
                m_failure = std::move(failure);
            m_stopped = true;
        }
        m_workToDo.notify_all();
        m_blockDone.notify_all();
        m_room.notify_all();
    }

    bool stopped()
    {
        const std::lock_guard lock(m_mutex);
        return m_stopped;
    }

    void stopAndJoin()
    {
        if (!m_writer.joinable())
            return;
        {
            const std::lock_guard lock(m_mutex);
            // Still running here only when the reader itself did not finish: everything stops.
            if (!m_inputDone)
                m_stopped = true;
            m_inputDone = true;
        }
        m_workToDo.notify_all();
        m_blockDone.notify_all();
        m_room.notify_all();
        for (std::thread &thread : m_workers)
            thread.join();
        m_writer.join();
    }

    ByteSink &m_sink;
    LineWork &m_work;
    const PipelineOptions &m_options;
    LineWorker *m_sequential = nullptr; // for a line too long for a block, one piece after the other
    std::array<char, kBefore> m_tail{}; // the last bytes handed on
    std::size_t m_tailSize = 0;
    std::string m_converted; // the output's conversion, where the reading thread writes
    std::size_t m_maxInFlight = 0;

    std::mutex m_mutex;
    std::condition_variable m_workToDo;
    std::condition_variable m_blockDone;
    std::condition_variable m_room;
    std::deque<std::unique_ptr<Block>> m_ordered; // every block on the way, in the text's order
    std::deque<Block *> m_toDo;                   // the blocks no worker has taken yet
    std::deque<Block *> m_inOrder;                // the pieces of long lines not yet worked on in order
    bool m_inOrderBusy = false;                   // a worker is on one of them
    std::vector<std::unique_ptr<Block>> m_free;   // written, to be filled again
    std::vector<std::string> m_freeBytes;         // the bytes of blocks worked on, to be filled again
    bool m_inputDone = false;
    bool m_stopped = false;
    std::exception_ptr m_failure;
    PipelineResult m_result;

    std::thread m_writer;
    std::vector<std::thread> m_workers;
};

} // namespace

PipelineResult runLinePipeline(ByteSource &source, ByteSink &sink, LineWork &work, const PipelineOptions &options)
{
    Pipeline pipeline(sink, work, options);
    return pipeline.run(source);
}

} // namespace platform
