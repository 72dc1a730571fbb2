#pragma once

namespace platform {

// Holds Ctrl+C, Ctrl+Break and the console's closing while it lives: they end the program only once the work
// it guards (a file put in place) is done.
class ConsoleEventsHeld
{
public:
    ConsoleEventsHeld();
    ~ConsoleEventsHeld();
    ConsoleEventsHeld(const ConsoleEventsHeld &) = delete;
    ConsoleEventsHeld &operator=(const ConsoleEventsHeld &) = delete;
};

} // namespace platform
