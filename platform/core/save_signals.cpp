#include "platform/core/save_signals.h"

#include <atomic>
#include <pthread.h>

namespace platform {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The saves putting their files in place (low byte) and the signal that came meanwhile (above it), in one word
// so that a handler and the end of a save on other threads never miss each other.
std::atomic<unsigned> g_saving{0};
constexpr unsigned kSavesMask = 0xFFu;
constexpr unsigned kSignalShift = 8;

// Ends the program by the signal, as it would have ended without a handler.
void endBy(int signal) noexcept
{
    struct sigaction action
    {
    };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    raise(signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

extern "C" void keepOrEnd(int signal)
{
    if (!keepSignalUntilSaved(signal))
        endBy(signal);
}

} // namespace

bool keepSignalUntilSaved(int signal) noexcept
{
    unsigned state = g_saving.load();
    do {
        if ((state & kSavesMask) == 0)
            return false;
    } while (
        !g_saving.compare_exchange_weak(state, (state & kSavesMask) | (static_cast<unsigned>(signal) << kSignalShift)));
    return true;
}

void holdEndingSignalsDuringSaves()
{
    for (const int signal : kEndingSignals) {
        struct sigaction action
        {
        };
        if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN)
            continue;
        action = {};
        action.sa_handler = keepOrEnd;
        sigemptyset(&action.sa_mask);
        for (const int other : kEndingSignals)
            sigaddset(&action.sa_mask, other);
        sigaction(signal, &action, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

SaveSignalsHeld::SaveSignalsHeld() noexcept
{
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : kEndingSignals)
        sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, &m_before);
    g_saving.fetch_add(1);
}

SaveSignalsHeld::~SaveSignalsHeld()
{
    unsigned state = g_saving.fetch_sub(1) - 1;
    // The last save takes the signal kept meanwhile, if any, and ends the program by it.
    while ((state & kSavesMask) == 0 && (state >> kSignalShift) != 0) {
        if (g_saving.compare_exchange_weak(state, 0)) {
            pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
            endBy(static_cast<int>(state >> kSignalShift));
            return;
        }
    }
    pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
}

} // namespace platform
