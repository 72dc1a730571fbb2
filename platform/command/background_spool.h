#pragma once

#include "platform/command/byte_streams.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

// A Spool written on a thread of its own, so that the one who hands it bytes goes on with its own writing
// meanwhile: write() returns at once unless `backlog` bytes of memory are waiting already. A failure to write
// comes back from the next write() or from moveTo().
class BackgroundSpool
{
public:
    // Throws FileError CannotCreate.
    explicit BackgroundSpool(std::size_t backlog);
    ~BackgroundSpool();
    BackgroundSpool(const BackgroundSpool &) = delete;
    BackgroundSpool &operator=(const BackgroundSpool &) = delete;

    void write(std::string &&bytes);
    // Waits until everything handed over is written, then moves it to `sink` as Spool::moveTo() does: the spool's
    // last use. Throws FileError ReadFailed or WriteFailed, or what the sink throws.
    void moveTo(ByteSink &sink);
    // The bytes handed over so far, written or waiting.
    std::uint64_t size() const { return m_handedOver; }

private:
    void waitUntilWritten();
    void writeWaiting();
    void rethrowFailure();

    Spool m_spool;
    const std::size_t m_backlog;
    std::uint64_t m_handedOver = 0; // only the one who hands bytes over reads and changes it
    std::mutex m_mutex;
    std::condition_variable m_more;
    std::condition_variable m_written;
    std::deque<std::string> m_waiting;
    std::size_t m_waitingBytes = 0; // the memory the waiting strings take
    bool m_writing = false;         // the thread is writing a string it took
    bool m_stopping = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

} // namespace platform
