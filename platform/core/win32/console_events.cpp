#include "platform/core/win32/console_events.h"

#include <condition_variable>
#include <mutex>
#include <windows.h>

namespace platform {

namespace {

std::mutex g_mutex;
std::condition_variable g_released;
int g_holds = 0;

// Runs on a thread of its own that the system starts for the event: it waits there until no work is held, then
// lets the event end the program as it would have.
BOOL WINAPI waitForHeldWork(DWORD)
{
    std::unique_lock lock(g_mutex);
    g_released.wait(lock, [] { return g_holds == 0; });
    return FALSE;
}

} // namespace

ConsoleEventsHeld::ConsoleEventsHeld()
{
    static const bool installed = SetConsoleCtrlHandler(waitForHeldWork, TRUE) != 0;
    (void)installed;
    const std::lock_guard lock(g_mutex);
    ++g_holds;
}

ConsoleEventsHeld::~ConsoleEventsHeld()
{
    {
        const std::lock_guard lock(g_mutex);
        --g_holds;
    }
    g_released.notify_all();
}

} // namespace platform
