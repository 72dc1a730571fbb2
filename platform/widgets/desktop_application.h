#pragma once

#include <QApplication>

namespace platform {

// What a program tells the desktop about itself.
struct ProgramIdentity
{
    const char *version;         // the file version, the application's version
    const char *desktopFileName; // the name of the program's desktop entry, without ".desktop"
};

namespace detail {

// Holds back the toolkit's messages while the application object is being made, so that a missing display is
// reported in one line of the program's own instead of the toolkit's messages and abort.
class StartMessages
{
public:
    explicit StartMessages(const char *programPath);
    ~StartMessages() { release(); }
    StartMessages(const StartMessages &) = delete;
    StartMessages &operator=(const StartMessages &) = delete;

    // The application object exists: the held-back messages go out as usual, and so do all later ones.
    void release();

private:
    bool m_holding = true;
};

} // namespace detail

// The application object of a desktop program: the program's version, the desktop entry its windows belong to,
// the program icon and the toolkit's words in the user's language; the ending signals wait while a save puts its
// file in place, and a file larger than the file-size limit fails as a write error (see save_signals.h). Without a
// graphical display the program prints one line that says it needs one and ends with status 1.
class DesktopApplication : private detail::StartMessages, public QApplication
{
public:
    DesktopApplication(int &argc, char **argv, const ProgramIdentity &identity);
};

} // namespace platform
