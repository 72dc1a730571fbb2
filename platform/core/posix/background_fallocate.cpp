/*
 * Gives one worker thread a moving goal: upTo() raises m_wanted, run() brings m_done up to it step
 * by step, and m_mutex guards both.
 */
#include "platform/core/posix/background_fallocate.h"

#include <fcntl.h>

namespace platform {

BackgroundFallocate::BackgroundFallocate(int fd, int mode, std::uint64_t from, std::uint64_t step)
    : m_fd(fd), m_mode(mode), m_step(step), m_done(from), m_wanted(from), m_thread([this] { run(); })
{
}

void BackgroundFallocate::upTo(std::uint64_t end)
{
    {
        const std::lock_guard lock(m_mutex);
        if (end <= m_wanted)
            return;
        m_wanted = end;
    }
    m_wake.notify_one();
}

std::uint64_t BackgroundFallocate::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    // Read without the lock, as the joined thread no longer changes it.
    return m_done;
}

void BackgroundFallocate::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_wanted > m_done; });
        if (m_stop)
            return;
        const std::uint64_t from = m_done;
        // Compared by subtraction, as from + m_step could overflow with kWholeRange; from 0 to 20
        // in steps of 8, the calls end at 8, 16 and 20.
        const std::uint64_t to = m_wanted - from > m_step ? from + m_step : m_wanted;
        // Unlocked during the call, so that upTo() need not wait for it.
        lock.unlock();
        const bool done =
            fallocate(m_fd, m_mode, static_cast<off_t>(from), static_cast<off_t>(to - from)) == 0;
        lock.lock();
        if (!done)
            return;
        m_done = to;
    }
}

} // namespace platform
