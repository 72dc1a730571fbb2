/*
 * Passes strings from the caller to a worker thread, which appends them in order to one Spool. The
 * queue, its memory count and the failure are shared under m_mutex; m_more wakes the worker,
 * m_written wakes a caller waiting for room or for the end. The worker stops at its first failed
 * write, and the caller meets that exception at its next wait.
 */
#include "platform/command/background_spool.h"

#include <system_error>
#include <utility>

namespace platform {

namespace {

// What a waiting string takes: itself, and its bytes where they are not kept inside it.
std::size_t memoryOf(const std::string &bytes)
{
    return sizeof(std::string) + bytes.capacity();
}

} // namespace

BackgroundSpool::BackgroundSpool(std::size_t backlog) : m_backlog(backlog)
{
    try {
        m_thread = std::thread(&BackgroundSpool::writeWaiting, this);
    } catch (const std::system_error &) {
        // Without a thread of its own every write is made at once.
    }
}

BackgroundSpool::~BackgroundSpool()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_more.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundSpool::write(std::string &&bytes)
{
    m_handedOver += bytes.size();
    if (!m_thread.joinable()) {
        m_spool.write(bytes);
        return;
    }
    std::unique_lock lock(m_mutex);
    // One string may pass the limit: with a backlog of 100 and 90 waiting, a string of 1000 is
    // still taken.
    m_written.wait(lock, [this] { return m_waitingBytes < m_backlog || m_failure; });
    rethrowFailure();
    m_waitingBytes += memoryOf(bytes);
    m_waiting.push_back(std::move(bytes));
    lock.unlock();
    m_more.notify_one();
}

void BackgroundSpool::waitUntilWritten()
{
    std::unique_lock lock(m_mutex);
    // An empty queue is not enough, as the string being written has already left it.
    m_written.wait(lock, [this] { return (m_waiting.empty() && !m_writing) || m_failure; });
    rethrowFailure();
}

void BackgroundSpool::moveTo(ByteSink &sink)
{
    // From here the worker only sleeps on m_more, so m_spool can be used without the lock.
    waitUntilWritten();
    m_spool.moveTo(sink);
}

void BackgroundSpool::writeWaiting()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_more.wait(lock, [this] { return !m_waiting.empty() || m_stopping; });
        if (m_stopping)
            return; // nothing waiting is wanted any more
        std::string bytes = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_writing = true;
        lock.unlock();
        std::exception_ptr failure;
        try {
            m_spool.write(bytes);
        } catch (...) {
            failure = std::current_exception();
        }
        // Measured before the string is cleared, to take off what write() added.
        const std::size_t taken = memoryOf(bytes);
        bytes = std::string();
        lock.lock();
        m_writing = false;
        m_waitingBytes -= taken;
        if (failure && !m_failure)
            m_failure = failure;
        m_written.notify_all();
        if (m_failure)
            return;
    }
}

void BackgroundSpool::rethrowFailure()
{
    if (m_failure)
        std::rethrow_exception(m_failure);
}

} // namespace platform
