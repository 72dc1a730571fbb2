#pragma once

#include "tovrin/ui/about_box.h"
#include "tovrin/ui/key_reminder.h"
#include "tovrin/ui/main_window.h"

#include <QStringList>
#include <QTimer>

namespace tovrin {

// The program's windows, created in their fixed order: the main window first, then the about box and the key
// reminder, both hidden until a command shows them. They live until the program ends.
struct ProgramWindows
{
    ProgramWindows() { mainWindow.attachDialogs(&aboutBox, &keyReminder); }

    // Shows the main window, as the program starts. `Tovrin FILE`, as the desktop starts it for a file, opens
    // FILE (the first argument after the program's name) once the window is shown, as Open would; any later
    // argument is left alone.
    void start(const QStringList &arguments)
    {
        mainWindow.show();
        if (arguments.size() > 1 && !arguments.at(1).isEmpty())
            QTimer::singleShot(0, &mainWindow, [this, file = arguments.at(1)] { mainWindow.openFile(file); });
    }

    MainWindow mainWindow;
    AboutBox aboutBox;
    KeyReminder keyReminder;
};

} // namespace tovrin
