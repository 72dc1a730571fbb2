#pragma once

#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <thread>

namespace platform {

// Runs fallocate(2) in one mode over a file's bytes, from where it starts up to where it is told, on a thread of its
// own and at most `step` bytes a call, so that the caller goes on meanwhile: room made ahead of the writes, or bytes
// already read back let go of. It stops at the first refusal (a full disk, a file system that cannot); what it
// has not done is then left as it was. The constructor throws std::system_error when no thread can be started.
class BackgroundFallocate
{
public:
    static constexpr std::uint64_t kWholeRange = std::numeric_limits<std::uint64_t>::max();

    BackgroundFallocate(int fd, int mode, std::uint64_t from, std::uint64_t step = kWholeRange);
    ~BackgroundFallocate() { stop(); }
    BackgroundFallocate(const BackgroundFallocate &) = delete;
    BackgroundFallocate &operator=(const BackgroundFallocate &) = delete;

    // The bytes up to `end` are to be done too.
    void upTo(std::uint64_t end);
    // Stops after the call under way, and gives where the bytes done end.
    std::uint64_t stop();

private:
    void run();

    int m_fd;
    int m_mode;
    std::uint64_t m_step;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::uint64_t m_done;
    std::uint64_t m_wanted;
    bool m_stop = false;
    std::thread m_thread; // last: it starts once the rest is ready
};

} // namespace platform
