#pragma once

#include "about_box.h"
#include "key_reminder.h"
#include "main_window.h"

#include <QStringList>
#include <QTimer>

// The program's windows, created in their fixed order: the main window first, then the about box and the key
// reminder, both hidden until a command shows them. They live until the program ends.
struct TovrinForms
{
    TovrinForms() { main_f.attachDialogs(&AboutBox, &war); }

    // Shows the main window, as the program starts. `Tovrin FILE`, as the desktop starts it for a file, opens
    // FILE (the first argument after the program's name) once the window is shown, as Open would; any later
    // argument is left alone.
    void start(const QStringList &arguments)
    {
        main_f.show();
        if (arguments.size() > 1 && !arguments.at(1).isEmpty())
            QTimer::singleShot(0, &main_f, [this, file = arguments.at(1)] { main_f.openFile(file); });
    }

    Tmain_f main_f;
    TAboutBox AboutBox;
    Twar war;
};
