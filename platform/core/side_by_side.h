#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <future>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

// How many parts a job over a large text is split into, to run side by side: as many as there are cores, up to a
// few, past which memory, not the cores, sets the pace.
inline std::size_t sideBySideParts()
{
    return static_cast<std::size_t>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 4));
}

// Calls `work(part)` for each part from 0 to `parts` - 1, the first on this thread and each other on a thread of
// its own (on this one too where the system has no thread to give), and returns once all have ended; `waiting()`
// is called about every millisecond while this thread waits for the others. What a part throws is thrown here,
// once all have ended.
template <typename Work, typename Waiting> void runSideBySide(std::size_t parts, Work &&work, Waiting &&waiting)
{
    std::vector<std::future<void>> others;
    others.reserve(parts);
    std::vector<std::size_t> here{0}; // the parts of this thread, those of threads that could not be started too
    for (std::size_t part = 1; part < parts; ++part) {
        try {
            others.push_back(std::async(std::launch::async, [&work, part] { work(part); }));
        } catch (const std::system_error &) {
            here.push_back(part);
        }
    }
    // The others' futures wait for them however this ends.
    for (const std::size_t part : here)
        work(part);
    for (std::future<void> &other : others) {
        while (other.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            waiting();
    }
    for (std::future<void> &other : others)
        other.get();
}

template <typename Work> void runSideBySide(std::size_t parts, Work &&work)
{
    runSideBySide(parts, std::forward<Work>(work), [] {});
}

} // namespace platform
