#include "line_pipeline.h"

#include <algorithm>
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

constexpr std::size_t kReadSize = std::size_t(256) << 10;
constexpr std::size_t kBlockSize = std::size_t(256) << 10; // a block is cut off once this much has come
constexpr std::size_t kLongLine = std::size_t(1) << 20;    // a line this long is worked on in order
constexpr std::size_t kWorkerPiece = std::size_t(64) << 10;

struct Block
{
    std::string bytes;
    std::string out;
    std::unique_ptr<LineNotes> notes;
    bool textStart = false;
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
        m_maxInFlight = 2 * workers + 2;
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
        std::string tail; // read, not yet handed on
        std::string raw(m_options.input ? kReadSize : 0, '\0');
        bool textStart = true;
        bool longLine = false;
        bool ended = false;
        std::uint64_t tailAt = 0; // where the tail starts in the input
        while (!ended && !stopped()) {
            const std::size_t old = tail.size();
            std::size_t got = 0;
            if (!m_options.input) {
                tail.resize(old + kReadSize);
                got = source.read(tail.data() + old, kReadSize);
                tail.resize(old + got);
            } else {
                got = source.read(raw.data(), raw.size());
                if (got > 0)
                    m_options.input->convert(std::string_view(raw.data(), got), tail);
                else
                    m_options.input->finish(tail);
            }
            ended = got == 0;
            if (m_options.endsAtZero) {
                if (const void *zero = std::memchr(tail.data() + old, '\0', tail.size() - old)) {
                    tail.resize(static_cast<std::size_t>(static_cast<const char *>(zero) - tail.data()));
                    m_result.zeroAt = tailAt + tail.size();
                    ended = true;
                }
            }

            if (longLine) {
                // The long line goes on, piece by piece, up to its end.
                const std::size_t lineEnd = m_work.afterLastLine(tail);
                const bool lineDone = ended || lineEnd > 0;
                const std::size_t take = ended || lineEnd == 0 ? tail.size() : lineEnd;
                auto block = std::make_unique<Block>();
                m_sequential->piece(tail.data(), take, block->out);
                if (lineDone) {
                    m_sequential->finish(block->out);
                    longLine = false;
                }
                block->notes = m_sequential->takeNotes();
                tail.erase(0, take);
                tailAt += take;
                hand(std::move(block), false);
                continue;
            }
            if (ended) {
                if (!tail.empty())
                    hand(blockOf(tail, tail.size(), textStart), true);
                break;
            }
            if (tail.size() < kBlockSize)
                continue;
            if (const std::size_t cut = m_work.afterLastLine(tail); cut > 0) {
                tailAt += cut;
                hand(blockOf(tail, cut, textStart), true);
                textStart = false;
            } else if (tail.size() >= kLongLine) {
                longLine = true;
                auto block = std::make_unique<Block>();
                m_sequential->begin(textStart);
                m_sequential->piece(tail.data(), tail.size(), block->out);
                block->notes = m_sequential->takeNotes();
                tailAt += tail.size();
                tail.clear();
                textStart = false;
                hand(std::move(block), false);
            }
        }
    }

    // A block of the first `size` bytes of `tail`; the tail keeps the rest.
    static std::unique_ptr<Block> blockOf(std::string &tail, std::size_t size, bool textStart)
    {
        auto block = std::make_unique<Block>();
        block->textStart = textStart;
        block->bytes = std::move(tail);
        tail.assign(block->bytes, size);
        block->bytes.resize(size);
        return block;
    }

    // Puts a block in line for the writer, and for a worker when it needs work; waits while enough are on the way.
    void hand(std::unique_ptr<Block> block, bool needsWork)
    {
        if (needsWork && m_workers.empty()) {
            workOn(*m_sequential, *block);
            needsWork = false;
        }
        if (!m_writer.joinable()) {
            write(*block, m_converted);
            return;
        }
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_ordered.size() < m_maxInFlight || m_stopped; });
        if (m_stopped)
            return;
        Block *const handed = block.get();
        handed->done = !needsWork;
        m_ordered.push_back(std::move(block));
        if (needsWork) {
            m_toDo.push_back(handed);
            m_workToDo.notify_one();
        } else {
            m_blockDone.notify_all();
        }
    }

    void workOnBlocks(LineWorker &worker)
    {
        for (;;) {
            Block *block = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_workToDo.wait(lock, [this] { return !m_toDo.empty() || m_inputDone || m_stopped; });
                if (m_stopped || m_toDo.empty())
                    return;
                block = m_toDo.front();
                m_toDo.pop_front();
            }
            try {
                workOn(worker, *block);
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            {
                const std::lock_guard lock(m_mutex);
                block->done = true;
            }
            m_blockDone.notify_all();
        }
    }

    static void workOn(LineWorker &worker, Block &block)
    {
        worker.begin(block.textStart);
        for (std::size_t at = 0; at < block.bytes.size(); at += kWorkerPiece)
            worker.piece(block.bytes.data() + at, std::min(kWorkerPiece, block.bytes.size() - at), block.out);
        worker.finish(block.out);
        block.notes = worker.takeNotes();
        std::string().swap(block.bytes);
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
    LineWorker *m_sequential = nullptr; // for a line too long for a block, on the reading thread
    std::string m_converted;            // the output's conversion, where the reading thread writes
    std::size_t m_maxInFlight = 0;

    std::mutex m_mutex;
    std::condition_variable m_workToDo;
    std::condition_variable m_blockDone;
    std::condition_variable m_room;
    std::deque<std::unique_ptr<Block>> m_ordered; // every block on the way, in the text's order
    std::deque<Block *> m_toDo;                   // the blocks no worker has taken yet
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
