#include "platform/command/signals.h"

#include "platform/core/save_signals.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace platform {

namespace {

// The temporary file of the output being written, for a signal handler to remove.
std::atomic<const char *> g_temporaryFile{nullptr};

extern "C" void removeTemporaryFileAndEnd(int signal)
{
    // A save putting its file in place ends the program when it is done, with the file whole.
    if (keepSignalUntilSaved(signal))
        return;
    if (const char *path = g_temporaryFile.exchange(nullptr))
        unlink(path);
    // The signal now ends the program as it would have, once this handler returns.
    std::signal(signal, SIG_DFL);
    raise(signal);
}

} // namespace

TemporaryFileWatch::TemporaryFileWatch(const std::string &path)
{
    if (!path.empty())
        g_temporaryFile.store(path.c_str());
}

TemporaryFileWatch::~TemporaryFileWatch()
{
    g_temporaryFile.store(nullptr);
}

void prepareForSignals()
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction action
        {
        };
        if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN)
            continue;
        action = {};
        action.sa_handler = removeTemporaryFileAndEnd;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace platform
