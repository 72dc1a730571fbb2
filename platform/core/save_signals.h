#pragma once

#include <csignal>

namespace platform {

// The signals that end a program (SIGINT, SIGTERM, SIGHUP, SIGQUIT) wait while a save puts a file in place, so
// that a program asked to end meanwhile ends after it, with the file whole.

// For a program of several threads, a window program: such a signal that reaches any thread while a save puts
// its file in place ends the program when the save is done (signals the program was started to ignore stay
// ignored); and a file larger than the file-size limit fails as a write error instead of ending the program by
// SIGXFSZ. Call once at start.
void holdEndingSignalsDuringSaves();

// For a program's own handler of those signals: true when a save is putting its file in place, and the signal
// is kept to end the program once it is done (the handler then returns at once); false otherwise.
// Async-signal-safe.
bool keepSignalUntilSaved(int signal) noexcept;

// While it lives, a save is putting its file in place: the ending signals are blocked in the calling thread and
// kept in every other (see above). When the last such save is done, a signal that came meanwhile ends the
// program.
class SaveSignalsHeld
{
public:
    SaveSignalsHeld() noexcept;
    ~SaveSignalsHeld();
    SaveSignalsHeld(const SaveSignalsHeld &) = delete;
    SaveSignalsHeld &operator=(const SaveSignalsHeld &) = delete;

private:
    sigset_t m_before{};
};

} // namespace platform
