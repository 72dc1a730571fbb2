#pragma once

// Timing and peak memory for the drivers that run whole window commands.

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <string>

namespace bench_support {

template <typename Step> double seconds(Step &&step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of a few runs, so that one disturbed run does not decide.
template <typename Step> double bestSeconds(Step &&step, int runs = 3)
{
    double best = 1e9;
    for (int run = 0; run < runs; ++run)
        best = std::min(best, seconds(step));
    return best;
}

// This process's peak resident size so far, in KiB. The kernel's high-water mark of the process image
// ("VmHWM"), not getrusage's ru_maxrss, which a started child takes over from the parent that forked it.
// Lines of `lineLength` printable characters, CR LF after each, up to `bytes` bytes in all.
inline std::string shapedText(std::size_t bytes, std::size_t lineLength, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> printable(32, 126);
    std::string text;
    text.reserve(bytes);
    while (text.size() + lineLength + 2 <= bytes) {
        for (std::size_t i = 0; i < lineLength; ++i)
            text.push_back(static_cast<char>(printable(random)));
        text += "\r\n";
    }
    return text;
}

// Lets the window do what a change asked of it (layout, repaints), as its event loop would before the next command.
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

inline long peakKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// Runs this program again with the arguments and reads the peak it prints, so that each memory figure comes
// from a process of its own.
inline long childPeakKiB(const QStringList &arguments)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    return child.readAllStandardOutput().trimmed().toLong();
}

} // namespace bench_support
